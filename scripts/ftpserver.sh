#!/usr/bin/env bash
# Starts FTP servers (vsftpd) on 127.0.0.1 for the tests, each on a free port, serving one temporary folder
# to one virtual user whose password is made here. Sourced by test.sh after servers.sh: it exports the
# addresses and stops the servers by process id when the calling shell exits. Run directly with a command,
# it runs that command while the servers are up:
#   bash scripts/ftpserver.sh ctest -R Ftp
# When a server cannot start (vsftpd or the PAM password module missing, not root) it says so and its
# variables stay unset; the tests that need it then fail under LUMETRA_REQUIRE_SERVERS=1 and skip otherwise.
#
# The three servers share user, password and files:
#   LUMETRA_TEST_FTP_PORT            explicit TLS required, certificate for 127.0.0.1 and localhost
#   LUMETRA_TEST_FTP_PLAIN_PORT      plain FTP only, no TLS offered
#   LUMETRA_TEST_FTP_OTHERNAME_PORT  explicit TLS required, certificate for another host name
# and LUMETRA_TEST_FTP_HOST, _USER, _PASSWORD, _FOLDER (the folder of the package files, below the
# server's root), _CAFILE (the test CA that signed both certificates, PEM).
#
# Files served (contents: the text "lumetra\n" repeated and cut to the size):
#   /raiz.lum 700
#   /pacotes/vendas.lum 5000, compras.lum 1023, "relatorio 2024.lum" 2048, vazio.lum 0,
#            grande.lum 4194304, leia.txt 100, secreto.lum 10 (unreadable by the server),
#            "barra\invertida.lum" 10, "dois:pontos.lum" 10, antigos.lum/ (a folder),
#            atalho.lum (a link to vendas.lum), quebrado.lum (a link to nothing), pasta.lum (a link to antigos.lum)
#   /vazia/ (empty)

lumetra_ftp_dir=$(mktemp -d /tmp/lumetra-ftp.XXXXXX)
chmod 0755 "$lumetra_ftp_dir"
lumetra_ftp_pids=()
lumetra_ftp_pam=""
lumetra_ftp_command_pid=""

lumetra_stop_ftp() {
  local pid
  [ -n "$lumetra_ftp_command_pid" ] && kill -TERM "$lumetra_ftp_command_pid" 2>/dev/null
  for pid in "${lumetra_ftp_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${lumetra_ftp_pids[@]}"; do
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
  done
  lumetra_ftp_pids=()
  [ -n "$lumetra_ftp_pam" ] && rm -f "$lumetra_ftp_pam"
  rm -rf "$lumetra_ftp_dir"
}
# servers.sh, when sourced before, has its own exit trap: run both.
if declare -F lumetra_stop_servers >/dev/null; then
  trap 'lumetra_stop_ftp; lumetra_stop_servers' EXIT
else
  trap lumetra_stop_ftp EXIT
fi
trap 'exit 130' INT
trap 'exit 143' TERM

lumetra_ftp_free_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

# A file of the given size made of "lumetra\n" repeated, so that a test can rebuild its content.
lumetra_ftp_file() {
  local path=$1 size=$2
  yes lumetra | head -c "$size" > "$path" || true # yes ends by SIGPIPE
}

lumetra_ftp_certificates() {
  local d=$lumetra_ftp_dir/tls
  mkdir -p "$d"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
      -subj "/CN=Lumetra test CA" -keyout "$d/ca.key" -out "$d/ca.pem" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
      >/dev/null 2>&1 || return 1
  local name san
  for name in server othername; do
    if [ "$name" = server ]; then san="IP:127.0.0.1,DNS:localhost"; else san="DNS:ftp.other.invalid"; fi
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=${san#*:}" \
        -keyout "$d/$name.key" -out "$d/$name.csr" >/dev/null 2>&1 || return 1
    printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" > "$d/$name.ext"
    openssl x509 -req -in "$d/$name.csr" -CA "$d/ca.pem" -CAkey "$d/ca.key" -CAcreateserial -days 2 \
        -extfile "$d/$name.ext" -out "$d/$name.pem" >/dev/null 2>&1 || return 1
  done
  rm -f "$d/ca.key"
  chmod 0644 "$d/ca.pem"
  chmod 0600 "$d"/*.key
}

lumetra_ftp_files() {
  local r=$lumetra_ftp_dir/root
  mkdir -p "$r/pacotes/antigos.lum" "$r/vazia"
  lumetra_ftp_file "$r/raiz.lum" 700
  lumetra_ftp_file "$r/pacotes/vendas.lum" 5000
  lumetra_ftp_file "$r/pacotes/compras.lum" 1023
  lumetra_ftp_file "$r/pacotes/relatorio 2024.lum" 2048
  lumetra_ftp_file "$r/pacotes/vazio.lum" 0
  lumetra_ftp_file "$r/pacotes/grande.lum" 4194304
  lumetra_ftp_file "$r/pacotes/leia.txt" 100
  lumetra_ftp_file "$r/pacotes/secreto.lum" 10
  lumetra_ftp_file "$r/pacotes/barra\\invertida.lum" 10
  lumetra_ftp_file "$r/pacotes/dois:pontos.lum" 10
  ln -s vendas.lum "$r/pacotes/atalho.lum"
  ln -s nao-existe.lum "$r/pacotes/quebrado.lum"
  ln -s antigos.lum "$r/pacotes/pasta.lum"
  chmod -R a+rX,go-w "$r"
  chmod 0600 "$r/pacotes/secreto.lum"
}

# Writes the configuration of one server: name, port, TLS mode (required or none), certificate name.
# Downloads are held to 2 MiB/s, so that a test sees a large file arrive in steps and can cancel it.
lumetra_ftp_config() {
  local name=$1 port=$2 tls=$3 cert=$4 pasv
  pasv=$(lumetra_ftp_free_port) || return 1
  cat > "$lumetra_ftp_dir/$name.conf" <<EOF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=NO
local_enable=YES
guest_enable=YES
guest_username=$lumetra_ftp_guest
virtual_use_local_privs=NO
write_enable=NO
local_root=$lumetra_ftp_dir/root
chroot_local_user=YES
secure_chroot_dir=$lumetra_ftp_dir/empty
pam_service_name=${lumetra_ftp_pam##*/}
port_enable=NO
connect_from_port_20=NO
pasv_enable=YES
pasv_address=127.0.0.1
pasv_min_port=$pasv
pasv_max_port=$((pasv + 20))
hide_ids=YES
local_max_rate=2097152
utf8_filesystem=YES
delay_failed_login=0
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
xferlog_enable=YES
xferlog_std_format=NO
log_ftp_protocol=YES
vsftpd_log_file=$lumetra_ftp_dir/$name.log
EOF
  if [ "$tls" = required ]; then
    cat >> "$lumetra_ftp_dir/$name.conf" <<EOF
ssl_enable=YES
allow_anon_ssl=NO
force_local_logins_ssl=YES
force_local_data_ssl=YES
ssl_sslv2=NO
ssl_sslv3=NO
ssl_tlsv1=YES
ssl_ciphers=HIGH:!aNULL:!MD5
rsa_cert_file=$lumetra_ftp_dir/tls/$cert.pem
rsa_private_key_file=$lumetra_ftp_dir/tls/$cert.key
EOF
  else
    echo "ssl_enable=NO" >> "$lumetra_ftp_dir/$name.conf"
  fi
}

# Starts one configured server and waits for its greeting.
lumetra_ftp_run() {
  local name=$1 port=$2 pid
  vsftpd "$lumetra_ftp_dir/$name.conf" </dev/null >"$lumetra_ftp_dir/$name.out" 2>&1 &
  pid=$!
  lumetra_ftp_pids+=("$pid")
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    if (exec 3<>"/dev/tcp/127.0.0.1/$port" && head -c 3 <&3 | grep -q 220) 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  echo "ftpserver: vsftpd ($name) did not start"
  cat "$lumetra_ftp_dir/$name.out" 2>/dev/null
  return 1
}

lumetra_start_ftp() {
  local vsftpd_bin module password port plain_port other_port
  vsftpd_bin=$(command -v vsftpd) || { echo "ftpserver: vsftpd is not installed"; return 1; }
  [ "$(id -u)" -eq 0 ] || { echo "ftpserver: vsftpd needs root for its virtual users"; return 1; }
  module=$(ls /lib/*/security/pam_pwdfile.so /usr/lib/*/security/pam_pwdfile.so 2>/dev/null | head -n 1)
  [ -n "$module" ] || { echo "ftpserver: the PAM module pam_pwdfile is not installed"; return 1; }
  lumetra_ftp_guest=ftp
  getent passwd ftp >/dev/null || lumetra_ftp_guest=nobody

  # PAM reads services only from /etc/pam.d: one file named after this shell, removed at exit. Files of
  # earlier runs whose shell is gone (killed without its exit trap) are removed too.
  local stale
  for stale in /etc/pam.d/lumetra-ftp-*; do
    [ -e "$stale" ] || continue
    kill -0 "${stale##*-}" 2>/dev/null || rm -f "$stale"
  done
  password="$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')'@:%/ x"
  printf 'lumetra:%s\n' "$(printf '%s' "$password" | openssl passwd -6 -stdin)" > "$lumetra_ftp_dir/passwd"
  chmod 0600 "$lumetra_ftp_dir/passwd"
  lumetra_ftp_pam=/etc/pam.d/lumetra-ftp-$$
  printf 'auth required pam_pwdfile.so pwdfile=%s\naccount required pam_permit.so\n' \
      "$lumetra_ftp_dir/passwd" > "$lumetra_ftp_pam"

  mkdir -p "$lumetra_ftp_dir/empty"
  lumetra_ftp_certificates || { echo "ftpserver: openssl could not make the test certificates"; return 1; }
  lumetra_ftp_files

  port=$(lumetra_ftp_free_port) || return 1
  lumetra_ftp_config tls "$port" required server || return 1
  lumetra_ftp_run tls "$port" || return 1
  export LUMETRA_TEST_FTP_HOST=127.0.0.1 LUMETRA_TEST_FTP_PORT=$port LUMETRA_TEST_FTP_USER=lumetra
  export LUMETRA_TEST_FTP_PASSWORD=$password LUMETRA_TEST_FTP_FOLDER=pacotes
  export LUMETRA_TEST_FTP_CAFILE=$lumetra_ftp_dir/tls/ca.pem
  echo "ftpserver: vsftpd with explicit TLS on 127.0.0.1:$port"

  plain_port=$(lumetra_ftp_free_port) || return 1
  if lumetra_ftp_config plain "$plain_port" none "" && lumetra_ftp_run plain "$plain_port"; then
    export LUMETRA_TEST_FTP_PLAIN_PORT=$plain_port
    echo "ftpserver: vsftpd without TLS on 127.0.0.1:$plain_port"
  else
    echo "ftpserver: the tests that need the plain FTP server fail (skip without LUMETRA_REQUIRE_SERVERS=1)"
  fi
  other_port=$(lumetra_ftp_free_port) || return 1
  if lumetra_ftp_config othername "$other_port" required othername && lumetra_ftp_run othername "$other_port"; then
    export LUMETRA_TEST_FTP_OTHERNAME_PORT=$other_port
    echo "ftpserver: vsftpd with another host's certificate on 127.0.0.1:$other_port"
  else
    echo "ftpserver: the tests that need the FTP server with another host's certificate fail (skip without LUMETRA_REQUIRE_SERVERS=1)"
  fi
}

lumetra_start_ftp || echo "ftpserver: the tests that need the FTP servers fail (skip without LUMETRA_REQUIRE_SERVERS=1)"

if [ "${BASH_SOURCE[0]}" = "$0" ] && [ $# -gt 0 ]; then
  "$@" &
  lumetra_ftp_command_pid=$!
  wait "$lumetra_ftp_command_pid"
  rc=$?
  lumetra_ftp_command_pid=""
  exit "$rc"
fi
