// Writing a file so that a failure never leaves it half-written or a temporary file behind.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "ausgabe.h"

namespace plattform {

// Writes what `erzeugen` produces as the file's new content. A regular file (or a new
// one) is written to a temporary file beside it that replaces it only when complete,
// with the old file's permission bits. Where the folder takes no new file (or no
// rename) but the existing file may be written, the content is first produced in full
// (in memory, or in an unnamed temporary file when large) and then written over the
// file in place, so only that last write can still fail. Anything else that exists
// under the name (a device, a FIFO) is written directly.
// Throws Fehler "Cannot create file "<path>". <reason>" or "Stream write error", or
// passes on what `erzeugen` throws; after a failure before the final write a regular
// target is exactly as before and no temporary file is left.
void SchreibeDatei(const QString& name, const std::function<void(Ausgabe&)>& erzeugen);
void SchreibeDatei(const QString& name, const QByteArray& daten);

// Removes the temporary file of a save under way, if there is one. Safe to call from a
// signal handler that ends the program, so an interrupted save leaves nothing behind.
void VerwirfTemporaereDatei() noexcept;

// The system's text for an error number, as the messages above carry it.
QString Systemgrund(int fehlernummer);

}  // namespace plattform
