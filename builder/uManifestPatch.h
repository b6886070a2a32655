// Patching of Android's binary XML (the compiled AndroidManifest.xml of an app template):
// replaces strings of the document's string pool by index and writes the version code; and
// the compiled network security configuration that a build writes.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace manifest {

// Replaces the pool strings at the given indices with new texts. Every other string keeps its
// exact bytes, the pool keeps its encoding (UTF-8 or UTF-16), and the pool chunk and the
// document header get their new sizes. The resource map and the XML tree refer to strings by
// index only, so they stay as they are. Answers false with a reason when the data is not a
// binary XML document with a well-formed string pool or an index lies outside it.
bool ReplacePoolStrings(QByteArray &axml, const QMap<int, QString> &replacements, QString *reason);

// Writes value as 4 little-endian bytes at byte offset position; false (with a reason) when the
// four bytes do not lie inside the data.
bool WriteUInt32At(QByteArray &data, qint64 position, quint32 value, QString *reason);

// The strings of the pool in index order (for checks and tests); false with a reason when the
// data does not parse.
bool ReadPoolStrings(const QByteArray &axml, QStringList *strings, QString *reason);

// A compiled (binary XML) network security configuration that allows no cleartext traffic
// except to the given hosts, each matched exactly (no subdomains):
//   <network-security-config>
//     <base-config cleartextTrafficPermitted="false"/>
//     <domain-config cleartextTrafficPermitted="true"> <domain includeSubdomains="false">HOST</domain>...
// The domain-config is left out when hosts is empty.
QByteArray CompileNetworkSecurityConfig(const QStringList &cleartextHosts);

} // namespace manifest
