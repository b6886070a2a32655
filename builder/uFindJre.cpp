/*
 * Settles which java command later tool runs use. The current command is tried first by starting a
 * small jar; only when that throws are folders searched, each one only while no path is known yet.
 * The result goes into the shared JavaCommand through SetJavaCommand.
 */
#include "uFindJre.h"

#include "uGlobal.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char *javaExecutable()
{
#ifdef Q_OS_WIN
    return "java.exe";
#else
    return "java";
#endif
}

// The first sub-folder of the system's JVM folder that holds bin/java.
QString systemJvm()
{
    const QDir jvm(QStringLiteral("/usr/lib/jvm"));
    const QStringList entries = jvm.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : entries) {
        const QString java = jvm.filePath(name) + QStringLiteral("/bin/") + javaExecutable();
        if (QFileInfo(java).isExecutable())
            return java;
    }
    return QString();
}

QString useRuntime(const QString &java)
{
    // The list ends in -jar because callers append the jar's name and its arguments directly.
    SetJavaCommand({java, QStringLiteral("-jar")});
    return java;
}

} // namespace

QString FindJreFolder(const QString &folder)
{
    const QString base = IncludeSlash(folder);
    if (base.isEmpty() || !QFileInfo(base).isDir())
        return QString();
    const QString javaFolder = base + QStringLiteral("Java/");
    if (!QFileInfo(javaFolder).isDir())
        return QString();
    // Name order is not version order: jre1.8 is tried before jre7.
    const QStringList entries = QDir(javaFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : entries) {
        if (!name.toLower().contains(QLatin1String("jre")))
            continue;
        const QString java = javaFolder + name + QStringLiteral("/bin/") + javaExecutable();
        if (QFileInfo::exists(java))
            return java;
    }
    return QString();
}

QString FindJavaRuntime()
{
    const QString tools = GetExeFolder() + QStringLiteral("Tools/");
    try {
        int exitCode = 0;
        QString output;
        RunCaptured(JavaCommand() << QStringLiteral("FindJava.jar"), tools, exitCode, output);
        // The exit code plays no part: a too old runtime is known by the error's name in its
        // output.
        return output.contains(QLatin1String("UnsupportedClassVersionError")) ? QString::fromLatin1(kNeedJre6Up)
                                                                              : QString();
    } catch (const QbError &) {
        // No runtime starts: look for one below.
    }
    const QString programFiles = GetSpecialFolder(38);
    QString java = FindJreFolder(programFiles);
    if (java.isEmpty()) {
        QString withoutX86 = programFiles;
        // "C:/Program Files (x86)" becomes "C:/Program Files"; an unchanged path is not searched
        // twice.
        withoutX86.remove(QStringLiteral(" (x86)"), Qt::CaseInsensitive);
        if (withoutX86 != programFiles)
            java = FindJreFolder(withoutX86);
    }
    if (java.isEmpty())
        java = systemJvm();
    // The last candidate is taken untested, so the answer here is a path even when no search found
    // a runtime.
    if (java.isEmpty())
        java = GetExeFolder() + QStringLiteral("jre/bin/") + javaExecutable();
    return useRuntime(java);
}
