// The main window as a screen reader reads it: accessibility is switched on before the window
// exists (as it is when a screen reader runs), and every control of the quick-settings form and
// of the title band is read through QAccessible, in the language the tool starts in.
//
// Constructing the window opens the communication center's sockets and starts the web server,
// so the test runs in a network namespace of its own (it re-runs itself under unshare -n).
#include "applicationidentity.h"
#include "basesettingwidget.h"
#include "mainwidget.h"
#include "metatypes.h"
#include "privatenetwork.h"
#include "resourceinit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QtTest>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

using namespace norvex::regist;

namespace {

QString describe(const QWidget *w)
{
    return QStringLiteral("%1 (%2)").arg(w->objectName(), QLatin1String(w->metaObject()->className()));
}

// The role a control of this class must have; the generic stand-in's role is Client.
QAccessible::Role expectedRole(const QWidget *w)
{
    if (qobject_cast<const QLabel *>(w))
        return QAccessible::StaticText;
    if (qobject_cast<const QLineEdit *>(w))
        return QAccessible::EditableText;
    if (qobject_cast<const QComboBox *>(w))
        return QAccessible::ComboBox;
    if (w->inherits("QCheckBox") || (qobject_cast<const QAbstractButton *>(w)->isCheckable()))
        return QAccessible::CheckBox;
    return QAccessible::Button;
}

// The interface's ancestors reach the window's: a screen reader walking the tree finds it.
bool reachableFrom(QAccessibleInterface *iface, QAccessibleInterface *root)
{
    for (QAccessibleInterface *p = iface; p; p = p->parent()) {
        if (p == root)
            return true;
    }
    return false;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void formControlsAreNamedWithTheirRoles();
    void fieldsAreReadWithTheirLabels();
    void titleBandIsNamedFromTheStart();

private:
    MainWidget *m_window = nullptr;
};

void TestAccessibility::initTestCase()
{
    const QString reason = testing::privateNetworkSkipReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the window opens sockets and starts the web server: ") + reason));
    QVERIFY(testing::enableLoopbackMulticast());
    QStandardPaths::setTestModeEnabled(true);
    initResources();
    registerModelMetaTypes();
    ApplicationIdentity::apply();
    QFile sheet(QStringLiteral(":/razeZI.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));

    // A screen reader is listening before the window is built.
    QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
    m_window = new MainWidget;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestAccessibility::cleanupTestCase()
{
    if (m_window) {
        m_window->close();
        delete m_window;
    }
}

// Every label, field, list, check box and button of the form: its own role (not the nameless
// stand-in), a name, and for the fields the text interface a screen reader reads and fills.
void TestAccessibility::formControlsAreNamedWithTheirRoles()
{
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(m_window);
    QVERIFY(root);
    const QList<QWidget *> controls = m_window->settingWidget()->findChildren<QWidget *>();
    int checked = 0;
    for (QWidget *w : controls) {
        if (!qobject_cast<QLabel *>(w) && !qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w)
            && !qobject_cast<QAbstractButton *>(w))
            continue;
        if (w->objectName().startsWith(QLatin1String("qt_")))
            continue; // a combo box's or line edit's own internals
        ++checked;
        const QString what = describe(w);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY2(iface, qPrintable(what));
        QVERIFY2(iface->role() == expectedRole(w),
            qPrintable(QStringLiteral("%1: role %2").arg(what).arg(iface->role())));
        QVERIFY2(!iface->text(QAccessible::Name).trimmed().isEmpty(),
            qPrintable(what + QStringLiteral(": no name")));
        if (qobject_cast<QLineEdit *>(w)) {
            QVERIFY2(iface->textInterface(), qPrintable(what + QStringLiteral(": no text interface")));
            QVERIFY2(iface->editableTextInterface() || static_cast<QLineEdit *>(w)->isReadOnly(),
                qPrintable(what + QStringLiteral(": cannot be filled")));
        }
        if (auto *label = qobject_cast<QLabel *>(w))
            QCOMPARE(iface->text(QAccessible::Name), label->text());
        QVERIFY2(reachableFrom(iface, root), qPrintable(what + QStringLiteral(": not in the window's tree")));
    }
    QVERIFY2(checked >= 35, qPrintable(QString::number(checked)));

    // The field's text comes through the text interface as typed.
    auto *ssid = m_window->settingWidget()->findChild<QLineEdit *>(QStringLiteral("lineEditSSID2g"));
    ssid->setText(QStringLiteral("Lobby"));
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(ssid)->textInterface();
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("Lobby"));
}

// Each field is read with its label: the label is its buddy, and the field's labelled-by
// relation and (for the text fields) its name come from it. A list is named by its current
// entry on this platform and announced with its label through the relation.
void TestAccessibility::fieldsAreReadWithTheirLabels()
{
    const QList<QLabel *> labels = m_window->settingWidget()->findChildren<QLabel *>();
    QVERIFY(labels.size() >= 16);
    QSet<QWidget *> labelled;
    for (QLabel *label : labels) {
        QWidget *field = label->buddy();
        QVERIFY2(field, qPrintable(describe(label) + QStringLiteral(": no buddy")));
        labelled.insert(field);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(field);
        QVERIFY2(qobject_cast<QComboBox *>(field) || iface->text(QAccessible::Name) == label->text(),
            qPrintable(QStringLiteral("%1 is read as \"%2\", not by its label \"%3\"")
                           .arg(describe(field), iface->text(QAccessible::Name), label->text())));
        bool relation = false;
        const auto relations = iface->relations(QAccessible::Label);
        for (const auto &r : relations)
            relation = relation || r.first->object() == label;
        QVERIFY2(
            relation, qPrintable(describe(field) + QStringLiteral(": not labelled by ") + label->text()));
    }
    // Every field and list of the form has a label.
    for (QWidget *w : m_window->settingWidget()->findChildren<QWidget *>()) {
        if ((qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w))
            && !w->objectName().startsWith(QLatin1String("qt_")))
            QVERIFY2(labelled.contains(w), qPrintable(describe(w) + QStringLiteral(": no label")));
    }
}

// Named in the language the tool starts in, without any language switch.
void TestAccessibility::titleBandIsNamedFromTheStart()
{
    const QMap<QString, QString> names { { "pushButton_about", "About" }, { "pushButton_min", "Minimize" },
        { "pushButton_max", "Maximize" }, { "pushButton_close", "Close" },
        { "comboBox_language", "Language" } };
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        QWidget *w = m_window->findChild<QWidget *>(it.key());
        QVERIFY2(w, qPrintable(it.key()));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY2(iface->role()
                == (it.key().startsWith(QLatin1String("comboBox")) ? QAccessible::ComboBox
                                                                   : QAccessible::Button),
            qPrintable(it.key()));
        QCOMPARE(iface->text(QAccessible::Name), it.value());
    }
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    int exitCode = 0;
    if (testing::runInPrivateNetwork(&exitCode))
        return exitCode;
    TestAccessibility test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility.moc"
