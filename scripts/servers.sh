#!/usr/bin/env bash
# Starts a PostgreSQL and a MariaDB server on 127.0.0.1, each on a free port in a temporary data folder,
# for the tests. Sourced by test.sh: it exports the servers' addresses and stops them by process id when
# the calling shell exits. Run directly with a command, it runs that command while the servers are up:
#   bash scripts/servers.sh build/test/tests/test_sources
# A server that cannot start is reported and its variables stay unset; tests that need it then fail when
# LUMETRA_REQUIRE_SERVERS=1 (as scripts/test.sh sets it) and skip otherwise.
#
# Exported for each server that runs (PG = PostgreSQL, MARIADB = MariaDB):
#   LUMETRA_TEST_<PG|MARIADB>_HOST, _PORT, _USER, _PASSWORD, _DATABASE
#   LUMETRA_TEST_MARIADB_READER_USER, _PASSWORD: a login that may read the test database's rows only
#   LUMETRA_TEST_MARIADB_ADMIN_USER, _PASSWORD: the server's administrator, whose views run with its rights

lumetra_servers_dir=$(mktemp -d /tmp/lumetra-servers.XXXXXX)
chmod 0755 "$lumetra_servers_dir"
lumetra_server_pids=()
lumetra_command_pid=""

lumetra_stop_servers() {
  local pid
  [ -n "$lumetra_command_pid" ] && kill -TERM "$lumetra_command_pid" 2>/dev/null
  for pid in "${lumetra_server_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${lumetra_server_pids[@]}"; do
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
  done
  lumetra_server_pids=()
  rm -rf "$lumetra_servers_dir"
}
trap lumetra_stop_servers EXIT
# An interrupted run still stops the servers: the EXIT trap runs on the way out.
trap 'exit 130' INT
trap 'exit 143' TERM

# A port on 127.0.0.1 that nothing listens on.
lumetra_free_port() {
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

lumetra_secret() { head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n'; }

# Runs a command as the given system user when we are root (servers refuse to run as root).
lumetra_as() {
  local user=$1
  shift
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$user" -- "$@"
  else
    "$@"
  fi
}

lumetra_start_postgres() {
  local bin dir port password pwfile
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -n "$bin" ] && [ -x "$bin/initdb" ] || { echo "servers: PostgreSQL is not installed"; return 1; }
  dir=$lumetra_servers_dir/pg
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
  chmod 0700 "$dir"
  password=$(lumetra_secret)
  pwfile=$dir/pw
  printf '%s\n' "$password" > "$pwfile"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$pwfile"
  lumetra_as postgres "$bin/initdb" -D "$dir/data" -U lumetra --auth=scram-sha-256 --pwfile="$pwfile" \
      -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || { echo "servers: initdb failed"; cat "$dir/initdb.log"; return 1; }
  rm -f "$pwfile"
  port=$(lumetra_free_port) || return 1
  lumetra_as postgres "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c shared_preload_libraries=pg_stat_statements" start >/dev/null 2>&1 \
      || { echo "servers: PostgreSQL did not start"; cat "$dir/server.log" 2>/dev/null; return 1; }
  lumetra_server_pids+=("$(head -n 1 "$dir/data/postmaster.pid")")
  PGPASSWORD=$password "$bin/psql" -q -h 127.0.0.1 -p "$port" -U lumetra -d postgres \
      -c "CREATE DATABASE lumetra_test" >/dev/null || { echo "servers: cannot create the PostgreSQL test database"; return 1; }
  # The contrib extensions whose functions run SQL text or change the server for good, for the hostile-source
  # tests (postgresql-contrib).
  PGPASSWORD=$password "$bin/psql" -q -h 127.0.0.1 -p "$port" -U lumetra -d lumetra_test -v ON_ERROR_STOP=1 \
      -c "CREATE EXTENSION tablefunc" -c "CREATE EXTENSION xml2" -c "CREATE EXTENSION pg_surgery" \
      -c "CREATE EXTENSION pg_visibility" -c "CREATE EXTENSION pageinspect" -c "CREATE EXTENSION pg_stat_statements" \
      >/dev/null || { echo "servers: cannot install the contrib extensions in the PostgreSQL test database"; return 1; }
  export LUMETRA_TEST_PG_HOST=127.0.0.1 LUMETRA_TEST_PG_PORT=$port LUMETRA_TEST_PG_USER=lumetra
  export LUMETRA_TEST_PG_PASSWORD=$password LUMETRA_TEST_PG_DATABASE=lumetra_test
  echo "servers: PostgreSQL on 127.0.0.1:$port"
}

lumetra_start_mariadb() {
  local dir port password reader_password admin_password pid
  command -v mariadbd >/dev/null && command -v mariadb-install-db >/dev/null \
      || { echo "servers: MariaDB is not installed"; return 1; }
  dir=$lumetra_servers_dir/mariadb
  mkdir -p "$dir/data"
  [ "$(id -u)" -eq 0 ] && chown -R mysql: "$dir"
  mariadb-install-db --no-defaults --user="$(id -un | sed 's/^root$/mysql/')" --datadir="$dir/data" \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 \
      || { echo "servers: mariadb-install-db failed"; cat "$dir/install.log"; return 1; }
  port=$(lumetra_free_port) || return 1
  local user_arg=()
  [ "$(id -u)" -eq 0 ] && user_arg=(--user=mysql)
  mariadbd --no-defaults "${user_arg[@]}" --datadir="$dir/data" --port="$port" --bind-address=127.0.0.1 \
      --socket="$dir/mysqld.sock" --pid-file="$dir/mysqld.pid" --skip-name-resolve \
      --log-error="$dir/server.log" </dev/null >/dev/null 2>&1 &
  pid=$!
  lumetra_server_pids+=("$pid")
  for _ in $(seq 1 300); do
    mariadb-admin --no-defaults -S "$dir/mysqld.sock" -u root ping >/dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  mariadb-admin --no-defaults -S "$dir/mysqld.sock" -u root ping >/dev/null 2>&1 \
      || { echo "servers: MariaDB did not start"; cat "$dir/server.log" 2>/dev/null; return 1; }
  password=$(lumetra_secret)
  reader_password=$(lumetra_secret)
  admin_password=$(lumetra_secret)
  # A second login reads the test database's rows but not its views' bodies; a third administers the server, as a
  # DBA who makes views for the other logins.
  mariadb --no-defaults -S "$dir/mysqld.sock" -u root -e "
      CREATE DATABASE lumetra_test;
      CREATE USER 'lumetra'@'%' IDENTIFIED BY '$password';
      GRANT ALL PRIVILEGES ON lumetra_test.* TO 'lumetra'@'%';
      GRANT FILE ON *.* TO 'lumetra'@'%';
      CREATE USER 'lumetra_reader'@'%' IDENTIFIED BY '$reader_password';
      GRANT SELECT ON lumetra_test.* TO 'lumetra_reader'@'%';
      CREATE USER 'lumetra_admin'@'%' IDENTIFIED BY '$admin_password';
      GRANT ALL PRIVILEGES ON *.* TO 'lumetra_admin'@'%' WITH GRANT OPTION;" \
      || { echo "servers: cannot create the MariaDB test database"; return 1; }
  export LUMETRA_TEST_MARIADB_HOST=127.0.0.1 LUMETRA_TEST_MARIADB_PORT=$port LUMETRA_TEST_MARIADB_USER=lumetra
  export LUMETRA_TEST_MARIADB_PASSWORD=$password LUMETRA_TEST_MARIADB_DATABASE=lumetra_test
  export LUMETRA_TEST_MARIADB_READER_USER=lumetra_reader LUMETRA_TEST_MARIADB_READER_PASSWORD=$reader_password
  export LUMETRA_TEST_MARIADB_ADMIN_USER=lumetra_admin LUMETRA_TEST_MARIADB_ADMIN_PASSWORD=$admin_password
  echo "servers: MariaDB on 127.0.0.1:$port"
}

lumetra_start_postgres || echo "servers: the tests that need PostgreSQL fail (skip without LUMETRA_REQUIRE_SERVERS=1)"
lumetra_start_mariadb || echo "servers: the tests that need MariaDB fail (skip without LUMETRA_REQUIRE_SERVERS=1)"

if [ "${BASH_SOURCE[0]}" = "$0" ] && [ $# -gt 0 ]; then
  # In the background, so that a signal to this script is handled at once.
  "$@" &
  lumetra_command_pid=$!
  wait "$lumetra_command_pid"
  rc=$?
  lumetra_command_pid=""
  exit "$rc"
fi
