/*
 * Tests the firmware catalogue. FirmwareFolder makes a scratch application folder with
 * webserver/routes/build_firmwares below it and writes files there, and fwName builds names with
 * the field layout the scanner expects. Each test points a FirmwareManager at the folder with
 * setApplicationDir, calls refresh() to scan it, and then checks firmwares() (entries grouped by
 * csid), firmwareFor, isLatest or verifyFirmware. Changes on disk stay invisible until the next
 * refresh. The cases cover malformed names, names unusable in URLs, links, missing or unwritable
 * folders, duplicates, aliases, upgrade chains and hashing with its cache.
 */
#include "firmwaremanager.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex::regist;

namespace {

// X_<csid>_a_b_c_d_e_<version>_f_g_Stable.web, or ..._Transition_<step>.web
QString fwName(
    const QString &csid, const QString &version, int step = -1, const QString &lead = QStringLiteral("X"))
{
    // The lead, the csid, five filler fields, the version and two filler fields make ten fields
    // before the last one. "Stable" makes eleven fields, and "Transition_<step>" makes twelve. For
    // example, fwName("RQT201A", "V1.0.1148") gives
    // "X_RQT201A_a_b_c_d_e_V1.0.1148_f_g_Stable.web".
    QString name
        = lead + QLatin1Char('_') + csid + QStringLiteral("_a_b_c_d_e_") + version + QStringLiteral("_f_g_");
    // The default step of -1 makes a stable name. A step of 0 or more makes a transition name, so
    // a negative step can only be produced by editing the result afterwards.
    if (step < 0)
        name += QStringLiteral("Stable");
    else
        name += QStringLiteral("Transition_") + QString::number(step);
    return name + QStringLiteral(".web");
}

QByteArray randomBytes(qint64 size)
{
    // Uninitialized is enough because the loop below overwrites every byte. The size is cast to
    // int, and the largest size used here is 3 MiB and 5 bytes.
    QByteArray data(static_cast<int>(size), Qt::Uninitialized);
    // The seed depends only on the size, so the same size always gives the same bytes from run to
    // run.
    QRandomGenerator gen(static_cast<quint32>(size) * 2654435761u + 7u);
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(gen.generate() & 0xff);
    return data;
}

QString md5Hex(const QByteArray &data)
{
    // Gives lower-case hex digits, the form compared against FirmwareInfo::md5 throughout these
    // tests.
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

// A scratch application folder with webserver/routes/build_firmwares below it.
class FirmwareFolder
{
public:
    // The manager is given appDir(), not this inner folder, so the nested path must exist before
    // any test calls refresh().
    FirmwareFolder()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("webserver/routes/build_firmwares")));
    }
    QString appDir() const { return m_dir.path(); }
    QString path(const QString &name) const
    {
        return m_dir.filePath(QStringLiteral("webserver/routes/build_firmwares/") + name);
    }

    // Without content, the file holds its own name in UTF-8, so every file gets a different MD5.
    // The bytes actually written are returned so that callers can compare them with md5Hex.
    QByteArray write(const QString &name, const QByteArray &content = QByteArray())
    {
        const QByteArray data = content.isNull() ? name.toUtf8() : content;
        QFile f(path(name));
        // qFatal is used here because QVERIFY only works in functions that return void, and this
        // one returns the data.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(f.fileName()));
        return data;
    }

private:
    // QTemporaryDir deletes the whole tree when the FirmwareFolder goes out of scope.
    QTemporaryDir m_dir;
};

} // namespace

class TestFirmwareManager : public QObject
{
    Q_OBJECT

private slots:
    void fileNames_data();
    void fileNames();
    void namesThatCannotGoIntoAUrl_data();
    void namesThatCannotGoIntoAUrl();
    void folderEntriesThatAreNotFiles();
    void linksOnlyToFilesOfTheFolder();
    void missingFolderGivesEmptyCatalogue();
    void unwritableFolderMovesToTheUsersData();
    void duplicatesAndStableOrder();
    void aliasesWorkOneWay();
    void selection_data();
    void selection();
    void md5StreamsWholeFile_data();
    void md5StreamsWholeFile();
    void hashCacheFollowsSizeAndTime();
    void refreshSeesAddedAndRemovedFiles();
    void verifyFirmwareReadsTheChosenFileAgain();
};

void TestFirmwareManager::fileNames_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("catalogued");
    QTest::addColumn<QString>("csid");
    QTest::addColumn<quint32>("svn");
    QTest::addColumn<bool>("stable");
    QTest::addColumn<int>("step");

    // Columns: whether the file is catalogued, then the expected csid, svn, stable flag and step.
    // A stable file reports step 0, and the svn is the last dot-separated part of the version, so
    // "V1.0.1148" gives 1148.
    QTest::newRow("stable") << fwName("RQT201A", "V1.0.1148") << true << "RQT201A" << 1148u << true << 0;
    QTest::newRow("transition") << fwName("RQT201A", "V1.0.1140", 2) << true << "RQT201A" << 1140u << false
                                << 2;
    // The name ends in "_-1.web" and is still accepted, with a step of -1.
    QTest::newRow("negative step") << fwName("RQT201A", "V1.0.1140", 2).replace("_2.web", "_-1.web") << true
                                   << "RQT201A" << 1140u << false << -1;
    QTest::newRow("version without dots")
        << fwName("RQT201A", "1148") << true << "RQT201A" << 1148u << true << 0;
    // The double underscore leaves an empty field, which still counts toward the eleven fields.
    QTest::newRow("empty free field counts") << QStringLiteral("X_RQT201A__b_c_d_e_V1.0.1148_f_g_Stable.web")
                                             << true << "RQT201A" << 1148u << true << 0;
    QTest::newRow("empty lead field counts")
        << QStringLiteral("_RQT201A_a_b_c_d_e_V1.0.7_f_g_Stable.web") << true << "RQT201A" << 7u << true << 0;
    // Only the final ".web" counts as the suffix, so a dot earlier in the name does not cut the
    // fields short.
    QTest::newRow("dot in base name") << QStringLiteral("X.1_RQT201A_a_b_c_d_e_V1.0.9_f_g_Stable.web") << true
                                      << "RQT201A" << 9u << true << 0;
    // 4294967295 is the largest quint32. The row at 776 shows that one more is rejected.
    QTest::newRow("largest svn") << fwName("RQT201A", "V1.4294967295") << true << "RQT201A" << 4294967295u
                                 << true << 0;

    // For rejected rows, fileNames() returns before reading the csid, svn, stable and step
    // columns.
    const quint32 n = 0;
    // The suffix check is case-sensitive: ".WEB" and ".Web" are both left out.
    QTest::newRow("suffix WEB") << fwName("RQT201A", "V1.0.1148").replace(".web", ".WEB") << false << "" << n
                                << false << 0;
    QTest::newRow("suffix Web") << fwName("RQT201A", "V1.0.1148").replace(".web", ".Web") << false << "" << n
                                << false << 0;
    QTest::newRow("other suffix after web")
        << fwName("RQT201A", "V1.0.1148") + ".bak" << false << "" << n << false << 0;
    // One filler field is missing, which gives ten fields.
    QTest::newRow("10 fields") << QStringLiteral("X_RQT201A_a_b_c_d_V1.0.1148_f_g_Stable.web") << false << ""
                               << n << false << 0;
    // One field too many after the step gives thirteen fields.
    QTest::newRow("13 fields") << QStringLiteral("X_RQT201A_a_b_c_d_e_V1.0.1148_f_g_Transition_1_z.web")
                               << false << "" << n << false << 0;
    QTest::newRow("stable in lower case")
        << fwName("RQT201A", "V1.0.1148").replace("Stable", "stable") << false << "" << n << false << 0;
    // The field count and the last word must agree: eleven fields need "Stable" and twelve need
    // "Transition".
    QTest::newRow("11 fields naming Transition")
        << fwName("RQT201A", "V1.0.1148").replace("Stable", "Transition") << false << "" << n << false << 0;
    QTest::newRow("12 fields naming Stable")
        << fwName("RQT201A", "V1.0.1148", 1).replace("Transition", "Stable") << false << "" << n << false
        << 0;
    // The svn part must be a whole non-negative number that fits in 32 bits.
    QTest::newRow("version ending in dot") << fwName("RQT201A", "V1.0.") << false << "" << n << false << 0;
    QTest::newRow("version not a number") << fwName("RQT201A", "V1.0.11a8") << false << "" << n << false << 0;
    QTest::newRow("negative svn") << fwName("RQT201A", "V1.0.-5") << false << "" << n << false << 0;
    QTest::newRow("svn above 32 bits")
        << fwName("RQT201A", "V1.4294967296") << false << "" << n << false << 0;
    QTest::newRow("step not a number")
        << fwName("RQT201A", "V1.0.1140", 1).replace("_1.web", "_one.web") << false << "" << n << false << 0;
    // The step field must be a number and must not be empty.
    QTest::newRow("empty step") << fwName("RQT201A", "V1.0.1140", 1).replace("_1.web", "_.web") << false << ""
                                << n << false << 0;
}

void TestFirmwareManager::fileNames()
{
    QFETCH(QString, fileName);
    QFETCH(bool, catalogued);
    QFETCH(QString, csid);
    QFETCH(quint32, svn);
    QFETCH(bool, stable);
    QFETCH(int, step);

    FirmwareFolder folder;
    // With no content given, the file's content is its own name, and the expected MD5 is taken
    // from that.
    const QByteArray content = folder.write(fileName);
    FirmwareManager manager;
    manager.setApplicationDir(folder.appDir());
    manager.refresh();

    const auto catalogue = manager.firmwares();
    if (!catalogued) {
        // A rejected name leaves the catalogue empty, and no other columns are checked.
        QVERIFY2(catalogue.isEmpty(), qPrintable(fileName));
        return;
    }
    // The catalogue's keys are csids, and here exactly one file sits under the one csid.
    QCOMPARE(catalogue.keys(), QStringList { csid });
    QCOMPARE(catalogue.value(csid).size(), 1);
    const FirmwareInfo info = catalogue.value(csid).first();
    QCOMPARE(info.fileName, fileName);
    QCOMPARE(info.csid, csid);
    QCOMPARE(info.svn, svn);
    QCOMPARE(info.stable, stable);
    QCOMPARE(info.transitionNumber, step);
    QCOMPARE(info.md5, md5Hex(content));
}

void TestFirmwareManager::namesThatCannotGoIntoAUrl_data()
{
    // Only the lead field carries the troublesome character; the rest of each name is well-formed.
    QTest::addColumn<QString>("fileName");
    // Well-formed names otherwise; a device could never ask for them unchanged.
    QTest::newRow("space") << fwName("RQT201A", "V1.0.1148", -1, "X Y");
    QTest::newRow("percent") << fwName("RQT201A", "V1.0.1148", -1, "X%41");
    QTest::newRow("hash") << fwName("RQT201A", "V1.0.1148", -1, "X#1");
    QTest::newRow("non-ASCII") << fwName("RQT201A", "V1.0.1148", -1, QStringLiteral("Ä"));
#ifndef Q_OS_WIN
    // Windows does not allow these characters in file names, so these rows exist only on other
    // systems.
    QTest::newRow("question mark") << fwName("RQT201A", "V1.0.1148", -1, "X?");
    QTest::newRow("backslash") << fwName("RQT201A", "V1.0.1148", -1, "X\\");
    QTest::newRow("tab") << fwName("RQT201A", "V1.0.1148", -1, "X\t");
#endif
}

void TestFirmwareManager::namesThatCannotGoIntoAUrl()
{
    QFETCH(QString, fileName);
    FirmwareFolder folder;
    folder.write(fileName);
    // This file has the newer svn, 1150, so the count and svn checks show that the odd name was
    // dropped and the usable one kept.
    folder.write(fwName("RQT201A", "V1.0.1150", -1, "Z")); // a usable one beside it
    FirmwareManager manager;
    manager.setApplicationDir(folder.appDir());
    // The expected text escapes a backslash and a tab the way they appear in the quoted name in
    // the log.
    QTest::ignoreMessage(QtWarningMsg,
        qPrintable(QStringLiteral("[firmware file name cannot go into a download URL, left out] \"%1\"")
                       .arg(QString(fileName).replace("\\", "\\\\").replace("\t", "\\t"))));
    manager.refresh();
    QCOMPARE(manager.firmwares().value("RQT201A").size(), 1);
    QCOMPARE(manager.firmwares().value("RQT201A").first().svn, 1150u);
    // Said once, not at every refresh.
    static int warnings;
    warnings = 0;
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
              // The bool comparison adds 1 for each warning and 0 for anything else.
              warnings += type == QtWarningMsg;
          });
    manager.refresh();
    // The previous handler is restored before QCOMPARE, so that any failure message goes through
    // it.
    qInstallMessageHandler(previous);
    QCOMPARE(warnings, 0);
    QCOMPARE(manager.firmwares().value("RQT201A").size(), 1);
}

void TestFirmwareManager::folderEntriesThatAreNotFiles()
{
    FirmwareFolder folder;
    // A folder with a firmware name is not a firmware file, nor is a dangling link.
    QVERIFY(QDir().mkpath(folder.path(fwName("RQT201A", "V1.0.1148"))));
#ifdef Q_OS_UNIX
    // The link points to "nowhere", which does not exist, so the link dangles.
    QVERIFY(QFile::link(folder.path("nowhere"), folder.path(fwName("RQT201A", "V1.0.1149"))));
#endif
    folder.write(fwName("RQT201A", "V1.0.1150"));

    FirmwareManager manager;
    manager.setApplicationDir(folder.appDir());
    manager.refresh();
    const QList<FirmwareInfo> list = manager.firmwares().value("RQT201A");
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().svn, 1150u);
}

void TestFirmwareManager::linksOnlyToFilesOfTheFolder()
{
#ifndef Q_OS_UNIX
    QSKIP("symbolic links are made with POSIX calls here");
#else
    // The web server would not hand out a file that only a link puts into its folder, so the
    // catalogue must not offer one either; a link to a file of the folder itself is fine.
    FirmwareFolder folder;
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    // The target file lives in a second temporary folder, outside the application folder.
    const QString outsideFile = QDir(outside.path()).filePath(QStringLiteral("elsewhere.web"));
    QFile f(outsideFile);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write("outside") == 7);
    f.close();
    QVERIFY(QDir().mkpath(folder.path(QStringLiteral("sub"))));
    // A file inside a subfolder of the firmware folder, used as a link target below.
    folder.write(QStringLiteral("sub/inner.web"), "inner");
    const QByteArray inside = folder.write(fwName("RQT201A", "V1.0.1148"), "inside");

    // An absolute link to the outside file, which is left out.
    QVERIFY(QFile::link(outsideFile, folder.path(fwName("RQT203A", "V1.0.1"))));
    // From build_firmwares, three levels up is the application folder. The copy at 895 makes the
    // link resolve there, but it still points outside the firmware folder and is left out.
    QVERIFY(QFile::link(QStringLiteral("../../../elsewhere.web"), folder.path(fwName("RQT203A", "V1.0.2"))));
    QVERIFY(QFile::copy(outsideFile, folder.appDir() + QStringLiteral("/elsewhere.web")));
    // A link to the subfolder's file, which is also left out; only files of the folder itself
    // count.
    QVERIFY(
        QFile::link(folder.path(QStringLiteral("sub/inner.web")), folder.path(fwName("RQT203A", "V1.0.3"))));
    // A relative link to a file of the folder itself. It is catalogued under its own name, with
    // its target's MD5.
    QVERIFY(QFile::link(fwName("RQT201A", "V1.0.1148"), folder.path(fwName("RQT201A", "V1.0.1149"))));

    FirmwareManager manager;
    manager.setApplicationDir(folder.appDir());
    manager.refresh();
    // Only RQT201A remains, so all three RQT203A links were dropped.
    QCOMPARE(manager.firmwares().keys(), QStringList { QStringLiteral("RQT201A") });
    const QList<FirmwareInfo> list = manager.firmwares().value(QStringLiteral("RQT201A"));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).md5, md5Hex(inside));
    QCOMPARE(list.at(1).fileName, fwName("RQT201A", "V1.0.1149"));
    QCOMPARE(list.at(1).md5, md5Hex(inside));

    // The firmware folder itself may be a link (moved to a bigger disk, say).
    QTemporaryDir moved;
    QVERIFY(moved.isValid());
    const QString realFolder = QDir(moved.path()).filePath(QStringLiteral("firmwares"));
    // folder.path(QString()) ends in a slash. The folder is moved away, and chopped(1) lets the
    // link take the folder's own path.
    QVERIFY(QDir().rename(folder.path(QString()), realFolder));
    QVERIFY(QFile::link(realFolder, folder.path(QString()).chopped(1)));
    manager.refresh();
    // Both entries are still found through the linked folder, including the relative link inside
    // it, which moved along with its target.
    QCOMPARE(manager.firmwares().value(QStringLiteral("RQT201A")).size(), 2);
#endif
}

void TestFirmwareManager::missingFolderGivesEmptyCatalogue()
{
    QTemporaryDir app;
    QVERIFY(app.isValid());
    // Firmware-looking files outside routes/build_firmwares are not published by the web
    // server, so they must not be offered either.
    QVERIFY(QDir(app.path()).mkpath("webserver"));
    // The same firmware name is written both in webserver/ and in the application folder itself.
    for (const QString &where : { QStringLiteral("webserver/"), QString() }) {
        QFile f(app.path() + "/" + where + fwName("RQT201A", "V1.0.1148"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    FirmwareManager manager;
    manager.setApplicationDir(app.path());
    manager.refresh();
    QVERIFY(manager.firmwares().isEmpty());
    bool upgrade = true;
    // upgrade starts as true, so the following check shows that firmwareFor cleared it. With
    // nothing catalogued, a default FirmwareInfo comes back.
    const FirmwareInfo info = manager.firmwareFor(&upgrade, "RQT201A", 1000);
    QVERIFY(!upgrade);
    QCOMPARE(info, FirmwareInfo());
    // With no entry for the csid, no svn counts as latest.
    QVERIFY(!manager.isLatest("RQT201A", 1148));

    // Once the folder exists its files are seen.
    QVERIFY(QDir(app.path()).mkpath("webserver/routes/build_firmwares"));
    // The file is moved into the new folder, and the next refresh catalogues it.
    QVERIFY(QFile::rename(app.path() + "/webserver/" + fwName("RQT201A", "V1.0.1148"),
        app.path() + "/webserver/routes/build_firmwares/" + fwName("RQT201A", "V1.0.1148")));
    manager.refresh();
    QVERIFY(manager.isLatest("RQT201A", 1148));
}

void TestFirmwareManager::unwritableFolderMovesToTheUsersData()
{
    // The web application is there but its firmware folder cannot be written (a file stands in
    // for a read-only install, which root could write to anyway): the user's own folder is used,
    // made when needed, and what is put there is catalogued.
    QTemporaryDir app;
    QVERIFY(app.isValid());
    QVERIFY(QDir(app.path()).mkpath("webserver"));
    // A plain file named "routes" prevents routes/build_firmwares from being made below webserver.
    QFile blocker(app.filePath("webserver/routes"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The user's folder is "firmwares" below AppLocalDataLocation.
    const QString user
        = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath("firmwares");
    // This is checked before removeRecursively, so only a folder below the user's data area or
    // home folder is ever deleted.
    QVERIFY(user.startsWith(qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath())));
    // Starting without the user's folder lets the check at 971 show that firmwareDir() made it.
    QDir(user).removeRecursively();

    FirmwareManager manager;
    manager.setApplicationDir(app.path());
    QCOMPARE(manager.firmwareDir().absolutePath(), user);
    QVERIFY(QFileInfo(user).isDir());
    QFile file(QDir(user).filePath(fwName("RQT201A", "V1.0.1148")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("fw") == 2);
    file.close();
    manager.refresh();
    QVERIFY(manager.isLatest("RQT201A", 1148));

    // Writable again (a portable copy): the folder beside the application.
    QVERIFY(QFile::remove(app.filePath("webserver/routes")));
    // firmwareDir() decides again on each call, so removing the blocking file brings the
    // application folder back.
    QCOMPARE(manager.firmwareDir().absolutePath(), app.filePath("webserver/routes/build_firmwares"));
    // Removes what the test put in the user's data area.
    QDir(user).removeRecursively();
}

void TestFirmwareManager::duplicatesAndStableOrder()
{
    FirmwareFolder folder;
    // Same svn twice: the first by case-insensitive name order is kept ("a" before "B",
    // although "B" sorts first by code point).
    const QString first = fwName("RQT201A", "V1.0.1148", -1, "a");
    // "V2.0.1148" still has svn 1148, because only the last part of the version counts.
    const QString second = fwName("RQT201A", "V2.0.1148", -1, "B");
    const QByteArray firstContent = folder.write(first, "first");
    folder.write(second, "second");
    // Different svn: both kept; the Stable one met first decides.
    folder.write(fwName("RQT203A", "V1.0.1200", -1, "c"));
    folder.write(fwName("RQT203A", "V1.0.1100", -1, "D"));

    FirmwareManager manager;
    manager.setApplicationDir(folder.appDir());
    manager.refresh();

    const QList<FirmwareInfo> l201 = manager.firmwares().value("RQT201A");
    QCOMPARE(l201.size(), 1);
    QCOMPARE(l201.first().fileName, first);
    QCOMPARE(l201.first().md5, md5Hex(firstContent));

    const QList<FirmwareInfo> l203 = manager.firmwares().value("RQT203A");
    QCOMPARE(l203.size(), 2);
    QCOMPARE(l203.at(0).svn, 1200u);
    QCOMPARE(l203.at(1).svn, 1100u);
    // Only the svn of the entry that decides counts as latest: here 1200, but not 1100.
    QVERIFY(manager.isLatest("RQT203A", 1200));
    QVERIFY(!manager.isLatest("RQT203A", 1100));
    bool upgrade = false;
    // A device on 1100 is offered the 1200 file, and upgrade is set.
    QCOMPARE(manager.firmwareFor(&upgrade, "RQT203A", 1100).svn, 1200u);
    QVERIFY(upgrade);
}

void TestFirmwareManager::aliasesWorkOneWay()
{
    FirmwareFolder folder;
    folder.write(fwName("RQT201A", "V1.0.1148"));
    folder.write(fwName("RQT204A", "V1.0.500"));
    folder.write(fwName("RQT213A-ALL", "V1.0.77"));
    folder.write(fwName("RQT205A", "V1.0.60"));
    folder.write(fwName("RQT206A", "V1.0.61"));

    FirmwareManager manager;
    manager.setApplicationDir(folder.appDir());
    manager.refresh();
    bool upgrade = false;

    // The device's sibling's files.
    QCOMPARE(manager.firmwareFor(&upgrade, "RQT202A", 1000).fileName, fwName("RQT201A", "V1.0.1148"));
    QVERIFY(upgrade);
    QVERIFY(manager.isLatest("RQT202A", 1148));
    // RQT214A is likewise served from the "RQT213A-ALL" files.
    QCOMPARE(manager.firmwareFor(&upgrade, "RQT214A", 1).fileName, fwName("RQT213A-ALL", "V1.0.77"));
    QVERIFY(upgrade);
    // Not the other way round.
    manager.firmwareFor(&upgrade, "RQT203A", 1);
    QVERIFY(!upgrade);
    QVERIFY(!manager.isLatest("RQT203A", 500));
    // A device's own files come before its sibling's.
    QCOMPARE(manager.firmwareFor(&upgrade, "RQT206A", 1).svn, 61u);
    // Case matters, and unknown models get nothing.
    manager.firmwareFor(&upgrade, "rqt201a", 1);
    QVERIFY(!upgrade);
    manager.firmwareFor(&upgrade, "RQT999Z", 1);
    QVERIFY(!upgrade);
    manager.firmwareFor(&upgrade, QString(), 1);
    QVERIFY(!upgrade);
}

void TestFirmwareManager::selection_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<quint32>("svn");
    QTest::addColumn<QString>("offered"); // empty: nothing offered
    QTest::addColumn<bool>("latest");

    const QString c = QStringLiteral("RQT201A");
    const QString stable = fwName(c, "V1.0.1148");
    const QString t1 = fwName(c, "V1.0.1001", 1);
    const QString t2 = fwName(c, "V1.0.1002", 2);
    const QString t3 = fwName(c, "V1.0.1003", 3);
    // A stable file with svn 1148 plus transition steps 1 to 3 with svn 1001 to 1003.
    const QStringList chain { stable, t1, t2, t3 };

    // A device already on the only stable file is offered nothing and is latest.
    QTest::newRow("stable only, on it") << QStringList { stable } << 1148u << QString() << true;
    // A device newer than the stable file is still offered it, and is not latest.
    QTest::newRow("stable only, newer device") << QStringList { stable } << 1150u << stable << false;
    QTest::newRow("stable only, older device") << QStringList { stable } << 1000u << stable << false;
    // Within the chain, a device on a step's svn is offered the next step, and after step 3 the
    // stable file.
    QTest::newRow("chain, on step 1") << chain << 1001u << t2 << false;
    QTest::newRow("chain, on step 2") << chain << 1002u << t3 << false;
    QTest::newRow("chain, on step 3") << chain << 1003u << stable << false;
    // An svn that belongs to no step starts the chain at step 1.
    QTest::newRow("chain, outside") << chain << 999u << t1 << false;
    // A device on the stable svn is latest, yet it is still offered step 1.
    QTest::newRow("chain, on stable") << chain << 1148u << t1 << true;
    // On the last step with no stable file, nothing is offered, and the device is not latest.
    QTest::newRow("chain without stable, on last")
        << QStringList { t1, t2, t3 } << 1003u << QString() << false;
    QTest::newRow("chain without stable, on first") << QStringList { t1, t2, t3 } << 1001u << t2 << false;
    QTest::newRow("chain without stable, outside") << QStringList { t1, t2, t3 } << 5u << t1 << false;

    const QString s0 = fwName(c, "V1.0.900", 0);
    const QString s1 = fwName(c, "V1.0.901", 1);
    const QString s2 = fwName(c, "V1.0.902", 2);
    // Step 0 is never offered: from outside and from step 0 alike, the offer is step 1.
    QTest::newRow("steps from 0, outside") << QStringList { s0, s1, s2 } << 5u << s1 << false;
    QTest::newRow("steps from 0, on 0") << QStringList { s0, s1, s2 } << 900u << s1 << false;
    QTest::newRow("steps from 0, on 2") << QStringList { s0, s1, s2, stable } << 902u << stable << false;

    // Two files for step 2 (different svn): the one met later in name order counts.
    const QString t2a = fwName(c, "V1.0.1012", 2, "A");
    const QString t2b = fwName(c, "V1.0.1022", 2, "b");
    QTest::newRow("same step twice, on step 1")
        << QStringList { t1, t2a, t2b, stable } << 1001u << t2b << false;
    QTest::newRow("same step twice, on replaced svn")
        << QStringList { t1, t2a, t2b, stable } << 1012u << t1 << false;
}

void TestFirmwareManager::selection()
{
    QFETCH(QStringList, files);
    QFETCH(quint32, svn);
    QFETCH(QString, offered);
    QFETCH(bool, latest);

    FirmwareFolder folder;
    QHash<QString, QByteArray> contents;
    for (const QString &f : qAsConst(files))
        contents.insert(f, folder.write(f));
    FirmwareManager manager;
    manager.setApplicationDir(folder.appDir());
    manager.refresh();

    // upgrade starts as the opposite of the expected value, so the comparison shows that
    // firmwareFor wrote it.
    bool upgrade = !offered.isEmpty() ? false : true;
    const FirmwareInfo info = manager.firmwareFor(&upgrade, "RQT201A", svn);
    QCOMPARE(upgrade, !offered.isEmpty());
    if (offered.isEmpty()) {
        // When nothing is offered, the result is a default FirmwareInfo.
        QCOMPARE(info, FirmwareInfo());
    } else {
        QCOMPARE(info.fileName, offered);
        QCOMPARE(info.md5, md5Hex(contents.value(offered)));
    }
    QCOMPARE(manager.isLatest("RQT201A", svn), latest);
}

void TestFirmwareManager::md5StreamsWholeFile_data()
{
    QTest::addColumn<qint64>("size");
    // The file is read in blocks: sizes around and across block boundaries.
    QTest::newRow("empty") << qint64(0);
    // 17 bytes is less than a block, and the other sizes reach or cross block boundaries.
    QTest::newRow("17 bytes") << qint64(17);
    QTest::newRow("64 KiB") << qint64(64 * 1024);
    QTest::newRow("1 MiB") << qint64(1024 * 1024);
    QTest::newRow("3 MiB and 5 bytes") << qint64(3 * 1024 * 1024 + 5);
}

void TestFirmwareManager::md5StreamsWholeFile()
{
    QFETCH(qint64, size);
    FirmwareFolder folder;
    // The bytes depend only on the size, so every run hashes the same content.
    const QByteArray content = folder.write(fwName("RQT201A", "V1.0.1"), randomBytes(size));
    FirmwareManager manager;
    manager.setApplicationDir(folder.appDir());
    manager.refresh();
    QCOMPARE(manager.firmwares().value("RQT201A").value(0).md5, md5Hex(content));
}

void TestFirmwareManager::hashCacheFollowsSizeAndTime()
{
    FirmwareFolder folder;
    const QString name = fwName("RQT201A", "V1.0.1148");
    const QByteArray original = folder.write(name, randomBytes(4096));
    FirmwareManager manager;
    manager.setApplicationDir(folder.appDir());
    manager.refresh();
    // Reads the first RQT201A entry from the current catalogue, so each call reflects the last
    // refresh.
    auto md5 = [&] { return manager.firmwares().value("RQT201A").value(0).md5; };
    QCOMPARE(md5(), md5Hex(original));

    // The file is opened because setFileTime works on an open QFile.
    auto setTime = [&](const QDateTime &when) {
        QFile f(folder.path(name));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    const QDateTime stamp = QFileInfo(folder.path(name)).lastModified();

    // Content replaced behind the catalogue's back with size and time kept (cp -p, an archive
    // extraction, a file system with two-second times): the change time of the file gives it
    // away, and it is hashed again.
    QByteArray same = original;
    // Flipping bits in the first byte changes the content but keeps the size of 4096.
    same[0] = static_cast<char>(same[0] ^ 0x5a);
    folder.write(name, same);
    setTime(stamp);
    // Size and modification time now match the first hash, and only the change time differs.
    QCOMPARE(QFileInfo(folder.path(name)).lastModified(), stamp);
    manager.refresh();
    QCOMPARE(md5(), md5Hex(same));

    // Replaced by another file (a new identity) of the same size and time.
    const QByteArray other = randomBytes(4096 - 1) + 'z';
    const QString staged = folder.path(QStringLiteral("staged.tmp"));
    {
        QFile f(staged);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(other) == other.size());
        // Flushing before setting the time keeps the pending write from moving the time again.
        QVERIFY(f.flush());
        QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    QVERIFY(QFile::remove(folder.path(name)));
    // The remove and rename put a new file under the same name, with the old size and time.
    QVERIFY(QFile::rename(staged, folder.path(name)));
    QCOMPARE(QFileInfo(folder.path(name)).size(), original.size());
    manager.refresh();
    QCOMPARE(md5(), md5Hex(other));
    // Writing the earlier bytes back with the same stamp brings back their hash.
    folder.write(name, same);
    setTime(stamp);
    manager.refresh();
    QCOMPARE(md5(), md5Hex(same));

    // Rewritten with the same size and a new time: hashed again.
    setTime(stamp.addSecs(10));
    manager.refresh();
    QCOMPARE(md5(), md5Hex(same));

    // A different size with the time put back: hashed again too.
    const QByteArray longer = same + "tail";
    folder.write(name, longer);
    setTime(stamp.addSecs(10));
    manager.refresh();
    QCOMPARE(md5(), md5Hex(longer));

    // A second manager starts without a cache and agrees.
    FirmwareManager fresh;
    fresh.setApplicationDir(folder.appDir());
    fresh.refresh();
    // The comparison covers every field of every entry, including the MD5 that the first manager
    // got through its cache.
    QCOMPARE(fresh.firmwares(), manager.firmwares());
}

void TestFirmwareManager::refreshSeesAddedAndRemovedFiles()
{
    FirmwareFolder folder;
    folder.write(fwName("RQT201A", "V1.0.1148"));
    FirmwareManager manager;
    manager.setApplicationDir(folder.appDir());
    manager.refresh();
    QVERIFY(manager.isLatest("RQT201A", 1148));

    // The lead "0" gives a different file name, with a newer svn of 1200.
    folder.write(fwName("RQT201A", "V1.0.1200", -1, "0"));
    QVERIFY(manager.isLatest("RQT201A", 1148)); // nothing changes before the next refresh
    manager.refresh();
    QVERIFY(manager.isLatest("RQT201A", 1200));

    QVERIFY(QFile::remove(folder.path(fwName("RQT201A", "V1.0.1200", -1, "0"))));
    QVERIFY(QFile::remove(folder.path(fwName("RQT201A", "V1.0.1148"))));
    manager.refresh();
    QVERIFY(manager.firmwares().isEmpty());
    // Once both files are gone, the catalogue is empty and no svn is latest.
    QVERIFY(!manager.isLatest("RQT201A", 1148));
}

void TestFirmwareManager::verifyFirmwareReadsTheChosenFileAgain()
{
    FirmwareFolder folder;
    const QString name = fwName("RQT201A", "V1.0.1148");
    const QByteArray original = folder.write(name, randomBytes(8192));
    FirmwareManager manager;
    manager.setApplicationDir(folder.appDir());
    manager.refresh();
    bool upgrade = false;
    // A device on 1000 is offered the stable 1148 file.
    FirmwareInfo chosen = manager.firmwareFor(&upgrade, "RQT201A", 1000);
    QVERIFY(upgrade);
    QCOMPARE(chosen.md5, md5Hex(original));

    // Unchanged: the same sum.
    QVERIFY(manager.verifyFirmware(&chosen));
    QCOMPARE(chosen.md5, md5Hex(original));

    // Replaced after the last refresh: the request carries the sum of what is there now, and
    // the catalogue learns it too.
    const QByteArray replaced = folder.write(name, randomBytes(8191) + 'q');
    // Until verifyFirmware runs, the catalogue still holds the sum taken at the last refresh.
    QCOMPARE(manager.firmwareFor(&upgrade, "RQT201A", 1000).md5, md5Hex(original));
    QVERIFY(manager.verifyFirmware(&chosen));
    QCOMPARE(chosen.md5, md5Hex(replaced));
    QCOMPARE(manager.firmwareFor(&upgrade, "RQT201A", 1000).md5, md5Hex(replaced));

#ifdef Q_OS_UNIX
    // Now a link out of the folder: not a file the server would hand out.
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    QVERIFY(QFile::copy(folder.path(name), outside.filePath("copy.web")));
    QVERIFY(QFile::remove(folder.path(name)));
    // The file is replaced by a link to a copy outside the folder. It is then reported as gone,
    // and verifyFirmware returns false.
    QVERIFY(QFile::link(outside.filePath("copy.web"), folder.path(name)));
    QTest::ignoreMessage(QtWarningMsg, qPrintable("[firmware file gone] \"" + name + "\""));
    QVERIFY(!manager.verifyFirmware(&chosen));
#endif
    // Gone.
    QVERIFY(QFile::remove(folder.path(name)));
    QTest::ignoreMessage(QtWarningMsg, qPrintable("[firmware file gone] \"" + name + "\""));
    QVERIFY(!manager.verifyFirmware(&chosen));
    FirmwareInfo nothing;
    // A default FirmwareInfo has an empty file name, which appears as "" in the warning.
    QTest::ignoreMessage(QtWarningMsg, "[firmware file gone] \"\"");
    QVERIFY(!manager.verifyFirmware(&nothing));
}

QTEST_GUILESS_MAIN(TestFirmwareManager)
#include "tst_firmwaremanager.moc"
