// The project file reader on arbitrary bytes: it reads or throws QbError, never crashes or hangs.
#include "uProjectFile.h"

#include "FuzzCommon.h"
#include "uGlobal.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::StartApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::WriteInput(QStringLiteral("project.xml"), data, size);
    const TUser current(fuzz::Folder() + QStringLiteral("UserConfig"));
    try {
        const std::unique_ptr<TProjectData> project = ReadProjectFile(path, current);
        TUser applied(fuzz::Folder() + QStringLiteral("UserConfig"));
        ApplyProjectSettings(*project, applied);
    } catch (const QbError &) {
    }
    return 0;
}
