#pragma once
// SHA-256 digests as lower-case hexadecimal text, the form in which the
// store names its working folders and the inbox recognises a PDF.
#include <QByteArray>
#include <QString>

namespace plumwick {

QString sha256Hex(const QByteArray& bytes);
// The digest of a whole file, read in pieces. FileSystemError when it cannot
// be read.
QString sha256HexOfFile(const QString& path);

}  // namespace plumwick
