#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// Blowfish (64-bit blocks, 16 rounds) used in CBC with a 12-byte header of our own: two random
// numbers and the plain length, each four bytes, least significant first. It keeps the connection
// texts of the repository enciphered. An instance is keyed once and then serves any number of
// operations with that key; keying runs 521 block encipherings, so callers keep their instance.
//
// Texts and bytes: plain text is UTF-8, cipher text is one character per byte (Latin-1), so a
// stored cipher text has exactly one character per cipher byte.
class clsBlowfish : public QObject {
    Q_OBJECT

public:
    // Source of the two header numbers; each call gives a number from 0 to 2147483647.
    using FonteAleatoria = std::function<quint32()>;

    // Error numbers of the file forms.
    static constexpr int ErroArquivoInexistente = static_cast<int>(0x80040000u);
    static constexpr int ErroArquivoIlegivel = static_cast<int>(0x80040001u);

    explicit clsBlowfish(QObject* parent = nullptr);

    void DecryptBlock(quint32& esquerda, quint32& direita) const;
    void EncryptBlock(quint32& esquerda, quint32& direita) const;

    // Turns n plain bytes into the cipher layout: n + 12 raised to the next multiple of 8 bytes.
    // A non-empty key keys the instance first; an empty key uses the tables as they stand.
    void EncryptByte(QByteArray& bytes, const QString& chave);

    // Writes the word at offset..offset+3, most significant byte first; bytes that would fall
    // outside the array are not written.
    static void PutWord(quint32 palavra, QByteArray& bytes, qsizetype offset);

    QString EncryptString(const QString& texto, const QString& chave);

    // The plain text when the cipher text deciphers to a valid layout; otherwise the bytes as they
    // stand after deciphering (or the input itself when it is no whole number of blocks able to
    // hold the header), one character per byte, as long as the input.
    QString DecryptString(const QString& texto, const QString& chave);

    // The plain text, or nothing when the text is not a cipher text of this key holding UTF-8.
    std::optional<QString> DecifrarTexto(const QString& texto, const QString& chave);

    // Throws ErroArquivoInexistente when the source cannot be read. The destination is replaced
    // atomically: it is either the whole result or left as it was.
    void EncryptFile(const QString& origem, const QString& destino, const QString& chave);
    static bool FileExist(const QString& caminho);
    // As EncryptFile; also throws ErroArquivoIlegivel, writing nothing, when the source is not a
    // cipher text of this key.
    void DecryptFile(const QString& origem, const QString& destino, const QString& chave);

    // Deciphers in place. True when the result is the plain bytes. False when the deciphered
    // length field does not fit: the array then holds all deciphered bytes. An array that is not a
    // whole number of blocks, or too short for the header, is not a cipher text: it is left as it
    // is and False is returned.
    bool DecryptByte(QByteArray& bytes, const QString& chave);

    // The round function.
    quint32 F(quint32 x) const;
    static quint32 UnsignedAdd(quint32 a, quint32 b);

    // Keys the instance with the UTF-8 bytes of the text. The same key again costs one comparison;
    // another key schedules again from the published tables, so the result never depends on an
    // earlier key. An empty key puts the unkeyed tables back.
    void Key(const QString& chave);
    void KeyBytes(const QByteArray& chave);

    // Plain CBC over the whole blocks of the array, starting from the given block; a trailing
    // partial block is left as it is. Raises Progress after the blocks.
    void EncryptCbc(QByteArray& bytes, quint32 esquerdaInicial = 0, quint32 direitaInicial = 0);
    void DecryptCbc(QByteArray& bytes, quint32 esquerdaInicial = 0, quint32 direitaInicial = 0);

    // Replaces the secure random source of the header (tests fix the header with it).
    void DefinirFonteAleatoria(FonteAleatoria fonte);

signals:
    // Percentage done of an array operation, from 0 to 100.
    void Progress(qint32 percentual);

private:
    // Progress marks of one array operation.
    struct Andamento {
        qint64 marca = 0;
        qint32 ultimo = -1;
    };

    void cbc(QByteArray& bytes, bool cifrar, quint32 esquerda, quint32 direita, Andamento& andamento);
    void avisarBloco(qint64 offset, qint64 tamanho, Andamento& andamento);
    void avisarFim(Andamento& andamento);
    void reiniciarTabelas();
    static QByteArray lerArquivo(const QString& origem);
    static void gravarArquivo(const QString& destino, const QByteArray& bytes);

    std::array<quint32, 18> m_p;
    std::array<std::array<quint32, 256>, 4> m_s;
    QByteArray m_chave;
    FonteAleatoria m_fonteAleatoria;
};
