// quillbox-build: builds the signed APK (and/or app bundle) of a saved project without a window, with the same
// project loader, the same input rules and the same build as the program's wizard. Passwords
// come from the environment or from standard input, never from the arguments.
#include "uBuildCheck.h"
#include "uCoverConfig.h"
#include "uFindJre.h"
#include "uGlobal.h"
#include "uKeyTool.h"
#include "uLanguage.h"
#include "uLeftovers.h"
#include "uProjectFile.h"
#include "uPublish.h"
#include "uPublishRun.h"
#include "uUserConfig.h"
#include "uWebEdition.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <climits>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Goes to standard output when asked for with --help, and to standard error after a usage error.
const char kUsage[] =
    "Usage: quillbox-build PROJECT.xml --keystore FILE --alias NAME --out APK [--ad-position top|bottom]\n"
    "       quillbox-build PROJECT.xml --keystore FILE [--alias NAME] [--out APK] --bundle AAB [...]\n"
    "       quillbox-build PROJECT.xml --web OUT\n"
    "\n"
    "Builds the signed Android app of a saved Quillbox project: an APK to install, an app bundle to\n"
    "upload to a store, or both from one build. With --web it writes the magazine's web edition\n"
    "instead, which needs neither a keystore nor an Android tool.\n"
    "Identity, version, icons, thumbnails, text direction, ads, publisher id and the fitting of page\n"
    "pictures come from the project. The expected APK size is printed first, with a warning when it\n"
    "passes a store's size limit (the build goes on).\n"
    "  --keystore FILE          keystore holding the signing key\n"
    "  --alias NAME             alias of the key in the keystore; without it, the key named like the\n"
    "                           keystore file when the store password opens it, or the only key\n"
    "  --out APK                the APK to write (replaced only by a complete, signed file)\n"
    "  --bundle AAB             the Android App Bundle to write, signed with the key as upload key\n"
    "  --ad-position top|bottom where ads are shown (default: bottom)\n"
    "  --web OUT                the web edition: a website in the folder OUT (new, empty, or a web\n"
    "                           edition written before), or a zip of it when OUT ends in .zip;\n"
    "                           it opens from the folder (index.html) and from any static web host\n"
    "Passwords: QUILLBOX_STORE_PASSWORD and QUILLBOX_KEY_PASSWORD (the key password defaults to the\n"
    "store password). Without QUILLBOX_STORE_PASSWORD the store password, then the key password, are\n"
    "read as lines from standard input.\n"
    "  -h, --help               show this help\n"
    "  -v, --version            show the version\n"
    "The project and the signing key are checked before any work, by the rules of the program's\n"
    "build wizard; every problem found is named with its field.\n"
    "Exit codes: 0 the APK (or web edition) was written, 1 the project or key was refused or the build failed,\n"
    "2 wrong usage.\n";

// An empty string means that the option was not given; main's checks depend on that.
struct Options {
    QString project, keystore, alias, out, bundle, web;
    // 0 is top and 1 is bottom, so bottom applies without --ad-position.
    int adPosition = 1;
};

// Answers the exit code for wrong usage, so that main can print and leave in one statement.
int usageError(const QString &text)
{
    std::cerr << "quillbox-build: " << text.toStdString() << "\n\n" << kUsage;
    return 2;
}

// Like usageError, but for a project or key that breaks the rules: it answers 1 and leaves out the
// usage text.
int refused(const TBuildProblems &problems)
{
    std::cerr << "quillbox-build: the project cannot be built:\n" << ProblemLines(problems).toStdString() << std::endl;
    return 1;
}

// The key to sign with: the one asked for, or the keystore's own choice (the key named like
// the file, or its only key). Sets alias and, for the file-named key, the key password;
// answers the problems found.
TBuildProblems ChooseSigningKey(const QString &keystore, const QString &storePassword, QString *alias,
                                QString *keyPassword)
{
    // Without an alias the keystore's own choice is tried first; with one, the store password is
    // tested before the key. Both ways, except for the file-named key, meet at the check of the
    // key password, and the code after it finds out which part was wrong.
    TKeyTool tool;
    auto problem = [](TBuildField field, const QString &text) { return TBuildProblems{{field, 0, text, QString()}}; };
    if (alias->isEmpty()) {
        const TKeyChoice choice = ChooseKey(tool, keystore, storePassword);
        // Tested before the keys are looked at, since a keystore that did not open says nothing
        // about them.
        if (!choice.storePasswordOpens)
            return problem(TBuildField::StorePassword, Msg(62));
        if (!choice.fileNamedKey.isEmpty()) {
            *alias = choice.fileNamedKey;
            *keyPassword = storePassword;
            // Returns without the check below: this key goes with the store password, which
            // replaces any key password the user gave.
            return {};
        }
        if (choice.keys.isEmpty())
            return problem(TBuildField::Key, Msg(kMsgNoKey, keystore));
        // The message names the keys found, so the user can pick one for --alias.
        if (choice.keys.size() > 1)
            return problem(TBuildField::Key, Msg(kMsgSeveralKeys, keystore, choice.keys.join(QStringLiteral(", "))));
        *alias = choice.keys.constFirst();
    } else if (!tool.ValidateStorePassword(keystore, storePassword)) {
        return problem(TBuildField::StorePassword, Msg(62));
    }
    if (tool.ValidateKeyPassword(keystore, storePassword, *alias, *keyPassword))
        return {};
    // The check failed with a store password that works, so either the key is missing or its
    // password is wrong. The list of keys decides between the two.
    QStringList keys;
    tool.GetKeyList(keystore, storePassword, &keys);
    // Java's usual keystores do not tell aliases apart by case, so "MyKey" must not be reported as
    // missing when the list has "mykey".
    if (!keys.contains(*alias, Qt::CaseInsensitive))
        return problem(TBuildField::Key, Msg(kMsgNoSuchKey, keystore, *alias, keys.join(QStringLiteral(", "))));
    return problem(TBuildField::KeyPassword, Msg(62));
}

// Reads one line from standard input without echoing it on a terminal.
bool readSecretLine(const char *prompt, QString *line)
{
#ifdef Q_OS_UNIX
    // For input from a pipe or file there is no prompt and no terminal setting to change; the line
    // is simply read.
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        // The prompt goes to standard error, which keeps standard output for the build's own
        // messages.
        std::cerr << prompt << std::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        // Only the echo is switched off; line editing such as backspace keeps working.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
#else
    Q_UNUSED(prompt)
#endif
    std::string text;
    // False only when the input ends before any character. A last line without a newline still
    // counts as read.
    const bool ok = bool(std::getline(std::cin, text));
#ifdef Q_OS_UNIX
    if (tty) {
        // Runs whether or not a line was read, because the terminal keeps its settings after the
        // program ends and would otherwise stay without echo.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's Enter was not echoed, so the cursor is moved to a new line here.
        std::cerr << '\n';
    }
#endif
    // Lines that end in CR LF would otherwise leave a carriage return at the end of the password,
    // and it would not match.
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    *line = QString::fromStdString(text);
    return ok;
}

// The project's pages, cover and settings as every build of this program reads them.
struct TLoadedProject {
    // Owns the pages that the list below points to, so the struct has to outlive whatever uses
    // pages. Moving it is fine, since the pages themselves stay where they are in memory.
    std::unique_ptr<TProjectData> data;
    QString file;
    TImageInfoList pages;
    TCoverConfig cover;
};

TLoadedProject loadProject(const QString &path)
{
    LoadMessageTable();
    // The build depends on the project alone: the settings start from their defaults and
    // the user's settings file is neither read nor written.
    UserSettings = std::make_unique<TUser>(GetWorkFolder() + QStringLiteral("UserConfig"));
    std::cout << "Loading " << QDir::toNativeSeparators(path).toStdString() << std::endl;
    TLoadedProject p;
    p.file = QFileInfo(path).absoluteFilePath();
    // The order of the next steps matters: the file is read, its settings are put over the
    // defaults, a missing cover path is filled in, and only then is the cover put together from
    // the finished settings.
    p.data = ReadProjectFile(p.file, *UserSettings);
    ApplyProjectSettings(*p.data, *UserSettings);
    TUser &settings = *UserSettings;
    // As in the window: a magazine that asks for a cover and names none gets the program's.
    if (settings.addCover && settings.coverPath.trimmed().isEmpty())
        settings.coverPath = DefaultCoverPath();
    for (const auto &page : p.data->pages)
        p.pages.push_back(page.get());
    p.cover = GatherCoverConfig(settings, p.data->custom);
    return p;
}

// The icons the project names, or the template's own where it names none.
TIconInputs projectIcons(const TUser &settings)
{
    const TIconInputs defaults = DefaultIcons();
    // A path of nothing but spaces counts as not named. A path that is used goes on as written,
    // without trimming.
    auto iconOr = [](const QString &icon, const QString &fallback) {
        return icon.trimmed().isEmpty() ? fallback : icon;
    };
    return TIconInputs{iconOr(settings.loadingIcon, defaults.loading),
                       iconOr(settings.applicationIcon, defaults.application),
                       iconOr(settings.thumbnailIcon, defaults.thumbnail), settings.createThumbnail};
}

// Runs work and answers its exit code; a failure is printed and answers 1.
int reportingFailures(const std::function<int()> &work)
{
    // Both kinds of build run inside this, so an exception from loading, checking or building ends
    // as a message and exit code 1. A code that work returns itself, such as the 1 of refused,
    // passes through unchanged.
    try {
        return work();
    } catch (const QbError &e) {
        std::cerr << e.text().toStdString() << std::endl;
    } catch (const std::exception &e) {
        std::cerr << e.what() << std::endl;
    }
    return 1;
}

int buildWebEdition(const Options &opt)
{
    return reportingFailures([&] {
        // Has to come before the reference below, because loadProject replaces the object that
        // UserSettings holds.
        const TLoadedProject project = loadProject(opt.project);
        const TUser &settings = *UserSettings;
        // The rules for icons, pages and cover are shared with the app build; keystore, identity
        // and output rules do not apply, as nothing is signed or packaged here.
        const TBuildProblems problems = IconProblems(projectIcons(settings)) + PageProblems(project.pages, INT_MAX)
                                        + CoverProblems(project.cover.addCover(), project.cover.coverPath());
        if (!problems.isEmpty())
            return refused(problems);
        const QString out = QFileInfo(opt.web).absoluteFilePath();
        // The callback prints one line per step, for example "[2/40]" followed by the step's text.
        webedition::WriteWebEdition(
            out, project.pages, project.cover, settings, QString(), [](int number, int count, const QString &text) {
                std::cout << "[" << number << "/" << count << "] " << text.toStdString() << std::endl;
            });
        std::cout << "Written " << QDir::toNativeSeparators(out).toStdString() << std::endl;
        return 0;
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Help and version are looked for anywhere among the arguments and come first, so they work
    // beside incomplete or wrong options and leave no project touched.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::cout << kUsage;
        return 0;
    }
    if (args.contains(QStringLiteral("--version")) || args.contains(QStringLiteral("-v"))) {
        std::cout << "quillbox-build " << GetVersionText().trimmed().toStdString() << '\n';
        return 0;
    }
    // What killed builds and imports left behind goes; a running copy's work stays.
    RemoveStaleLeftovers();

    Options opt;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it again as the project file. False means that the option stood last.
        auto value = [&](QString *target) {
            if (i + 1 >= args.size())
                return false;
            *target = args[++i];
            return true;
        };
        if (a == QLatin1String("--keystore")) {
            if (!value(&opt.keystore))
                return usageError(QStringLiteral("--keystore needs a file"));
        } else if (a == QLatin1String("--alias")) {
            if (!value(&opt.alias))
                return usageError(QStringLiteral("--alias needs a name"));
        } else if (a == QLatin1String("--out")) {
            if (!value(&opt.out))
                return usageError(QStringLiteral("--out needs a file"));
        } else if (a == QLatin1String("--bundle")) {
            if (!value(&opt.bundle))
                return usageError(QStringLiteral("--bundle needs a file"));
        } else if (a == QLatin1String("--web")) {
            if (!value(&opt.web))
                return usageError(QStringLiteral("--web needs a folder or a .zip file"));
        } else if (a == QLatin1String("--ad-position")) {
            QString position;
            if (!value(&position) || (position != QLatin1String("top") && position != QLatin1String("bottom")))
                return usageError(QStringLiteral("--ad-position is top or bottom"));
            opt.adPosition = position == QLatin1String("top") ? 0 : 1;
        } else if (a.startsWith(QLatin1String("--"))) {
            // Stands after the known options, so whatever still starts with two dashes is a
            // mistake and is not taken for the project file.
            return usageError(QStringLiteral("unknown option %1").arg(a));
        } else if (opt.project.isEmpty()) {
            opt.project = a;
        } else {
            return usageError(QStringLiteral("only one project file"));
        }
    }
    // Handled before the checks for the app build and before any password is read, so a web
    // edition never waits for input.
    if (!opt.web.isEmpty()) {
        if (opt.project.isEmpty())
            return usageError(QStringLiteral("PROJECT.xml is needed"));
        // Refused rather than ignored, so nobody expects an APK from a run that writes a website.
        if (!opt.keystore.isEmpty() || !opt.alias.isEmpty() || !opt.out.isEmpty() || !opt.bundle.isEmpty())
            return usageError(
                QStringLiteral("--web makes the web edition alone: no --keystore, --alias, --out or --bundle"));
        return buildWebEdition(opt);
    }
    // The alias may be missing, because ChooseSigningKey can find one, but at least one of the two
    // outputs has to be named.
    if (opt.project.isEmpty() || opt.keystore.isEmpty() || (opt.out.isEmpty() && opt.bundle.isEmpty()))
        return usageError(QStringLiteral("PROJECT.xml, --keystore and --out or --bundle are needed"));

    QString storePassword, keyPassword;
    // Being set is what counts, even with an empty value: then standard input is not read at all,
    // which suits runs without a user.
    if (qEnvironmentVariableIsSet("QUILLBOX_STORE_PASSWORD")) {
        storePassword = qEnvironmentVariable("QUILLBOX_STORE_PASSWORD");
        keyPassword = qEnvironmentVariable("QUILLBOX_KEY_PASSWORD", storePassword);
    } else {
        if (!readSecretLine("Keystore password: ", &storePassword)) {
            std::cerr << "quillbox-build: no keystore password on standard input\n";
            return 1;
        }
        // A missing or empty second line is no error. If the input has the single line "abc" and
        // QUILLBOX_KEY_PASSWORD is not set, both passwords are "abc".
        if (!readSecretLine("Key password (empty: the keystore password): ", &keyPassword) || keyPassword.isEmpty())
            keyPassword = qEnvironmentVariable("QUILLBOX_KEY_PASSWORD", storePassword);
    }
    // Every child inherits this process's environment: only the signing tools get the
    // passwords, and they get them by name from the signer.
    qunsetenv("QUILLBOX_STORE_PASSWORD");
    qunsetenv("QUILLBOX_KEY_PASSWORD");

    return reportingFailures([&] {
        const TLoadedProject project = loadProject(opt.project);
        const QString &projectFile = project.file;
        TUser &settings = *UserSettings;
        // An empty path stays empty and means that this output is not wanted; the step count and
        // the closing messages test for that.
        const QString dest = opt.out.isEmpty() ? QString() : QFileInfo(opt.out).absoluteFilePath();
        const QString bundle = opt.bundle.isEmpty() ? QString() : QFileInfo(opt.bundle).absoluteFilePath();
        const QString keystore = QFileInfo(opt.keystore).absoluteFilePath();
        // Set after the project is loaded, so the command line's choice replaces whatever the
        // settings held.
        settings.SetadPosition(opt.adPosition);
        if (!dest.isEmpty())
            settings.SetapkPath(dest);

        const TImageInfoList &pages = project.pages;
        const TCoverConfig &cover = project.cover;
        const bool withAds = settings.magazineType == TPublish::kBookWithAdMob;

        // Every rule before any work: an icon the project leaves blank is the template's own.
        const TIconInputs icons = projectIcons(settings);
        // Gathers what IdentityProblems judges together. withAds goes along with the publisher id,
        // since the id is used only in a magazine with ads.
        TIdentityInputs identity;
        identity.destination = dest;
        identity.bundle = bundle;
        identity.magazineName = settings.ApplicationName;
        identity.packagePrefix = settings.PackagePrefix;
        identity.packageName = settings.packageName;
        identity.versionCode = settings.VersionCode;
        identity.versionName = settings.VersionName;
        identity.withAds = withAds;
        identity.publisherId = settings.admobPublishId;
        // The files the build reads, each with its role for messages. OutputProblems gets this
        // list along with both outputs; the cover is in it only if the project adds one.
        QList<TBuildInput> inputs = MagazineInputs(pages, cover.addCover() ? cover.coverPath() : QString(), icons);
        inputs.append({keystore, Msg(kMsgRoleKeystore)});
        inputs.append({projectFile, Msg(kMsgRoleProjectFile)});
        // The lists are added up instead of stopping at the first, so the user sees the problems
        // of all fields in one go.
        const TBuildProblems problems = IconProblems(icons) + KeystoreProblems(keystore, storePassword)
                                        + IdentityProblems(identity) + PageProblems(pages, INT_MAX)
                                        + CoverProblems(cover.addCover(), cover.coverPath())
                                        + OutputProblems(dest, bundle, inputs);
        if (!problems.isEmpty())
            return refused(problems);

        // Checked before the key is chosen and the build starts; the exception is printed by
        // reportingFailures and gives exit code 1.
        if (FindJavaRuntime() == QLatin1String(kNeedJre6Up))
            throw QbError(
                QStringLiteral("The Java runtime is too old for the build tools: %1").arg(JavaCommand().value(0)));
        // A copy, because ChooseSigningKey may fill it in; it may also replace keyPassword. Both
        // are passed to PublishBook afterwards.
        QString alias = opt.alias;
        const TBuildProblems keyProblems = ChooseSigningKey(keystore, storePassword, &alias, &keyPassword);
        // A separate step from the list above: looking for a key makes sense only after the
        // keystore and its password have passed their own check.
        if (!keyProblems.isEmpty())
            return refused(keyProblems);

        // Warned, not refused: an APK above a store's limit still installs from its file.
        const int bookType = withAds ? TPublish::kBookWithAdMob : TPublish::kBookWithoutAds;
        const qint64 expected =
            ExpectedApkBytes(WeighMagazine(pages, cover.addCover() ? cover.coverPath() : QString()),
                             TPageFit::FromSettings(settings), settings.createThumbnail == 0, TemplateBytes(bookType));
        std::cout << ApkSizeText(expected).toStdString() << std::endl;
        // Empty when there is nothing to warn of. It is kept for the comparison after the build.
        const QString expectedWarning = ApkSizeWarning(expected);
        if (!expectedWarning.isEmpty())
            std::cerr << "quillbox-build: warning: " << expectedWarning.toStdString() << std::endl;

        // Gets the address of the settings, so UserSettings must not be replaced before the build
        // is done.
        TPublish publish(pages, cover, &settings);
        publish.setBundlePath(bundle);
        int number = 0;
        // Counted from the outputs wanted, so the total in the progress lines fits a build of the
        // APK, the bundle or both.
        const int steps = PublishStepCount(!dest.isEmpty(), !bundle.isEmpty());
        publish.onStep = [&](TPublishStep step) {
            // number is raised before it is printed, so the first step shows as 1 and not 0.
            std::cout << "[" << ++number << "/" << steps << "] " << PublishStepText(step).toStdString() << std::endl;
        };
        publish.PublishBook(keystore, storePassword, alias, keyPassword, dest, settings.PackagePrefix, bookType,
                            withAds ? settings.admobPublishId : QString());
        // Reached only if PublishBook threw nothing; an output that was not asked for is empty and
        // is skipped.
        for (const QString &written : {dest, bundle})
            if (!written.isEmpty())
                std::cout << "Written " << QDir::toNativeSeparators(written).toStdString() << std::endl;
        // The estimate may have stayed below a limit that the real APK passes.
        if (!dest.isEmpty()) {
            const QString warning = ApkSizeWarning(QFileInfo(dest).size());
            // Compares the texts, so a warning already given for the estimate is not repeated,
            // while a new or different one is printed with the real size.
            if (!warning.isEmpty() && warning != expectedWarning)
                std::cerr << "quillbox-build: warning: " << ApkSizeText(QFileInfo(dest).size()).toStdString() << ' '
                          << warning.toStdString() << std::endl;
        }
        return 0;
    });
}
