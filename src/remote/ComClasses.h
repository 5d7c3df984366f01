#pragma once

#include <QString>
#include <QUuid>

// Class ids of application servers and their names, in place of the system's class registry:
// a process-wide table that the program fills with the servers it knows (thread-safe).
namespace ComClasses {

void Register(const QUuid& classId, const QString& name);
void Unregister(const QUuid& classId);
// Name registered for a class id; false when none.
bool ProgIDFromCLSID(const QUuid& classId, QString& name);
// Class id registered for a name (names compare without regard to case); false when none.
bool CLSIDFromProgID(const QString& name, QUuid& classId);

} // namespace ComClasses

// Registry text form of a class id: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
QString GUIDToString(const QUuid& id);
// Parses that form (either case); anything else raises EConvertError.
QUuid StringToGUID(const QString& text);
// True when the 32-bit group and the two 16-bit groups are all zero.
bool GUIDHeadIsZero(const QUuid& id);
