// Finding a Java runtime that can run the program's Java tools (Tools/*.jar).
#pragma once

#include <QString>

// Answer of FindJavaRuntime when the runtime on PATH is too old for the tools.
inline const char kNeedJre6Up[] = "NeedJre6Up";

// Runs Tools/FindJava.jar with the current JavaCommand. When it starts, answers kNeedJre6Up for
// a too old runtime and the empty text otherwise, leaving JavaCommand alone. When no runtime
// starts, searches one (FindJreFolder of the program-files folder, the system's JVM folder,
// then the program folder's jre/), makes it JavaCommand and answers its path.
QString FindJavaRuntime();

// The java executable of the first entry of folder/Java/ whose name contains "jre" (any case)
// and that holds bin/java; empty when there is none.
QString FindJreFolder(const QString &folder);
