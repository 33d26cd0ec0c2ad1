/*
 * Connects the pure field rules to message dialogs: each check asks a rule for a FieldProblem, and
 * report turns None into CheckPassed or shows that problem's text in a modal BaseDialog and
 * returns its result. The show routines only fix the problem kind, so every message passes through
 * showProblemMessage.
 */
#include "fieldchecks.h"

#include "basedialog.h"

namespace norvex::regist {

namespace {

// -1 for an acceptable value; otherwise the message's answer.
int report(FieldProblem problem, const QString &label, QWidget *parent)
{
    // Only None maps to CheckPassed; every other problem, even one whose message the user simply
    // closes, ends as a failure for the caller.
    if (problem == FieldProblem::None)
        return CheckPassed;
    return showProblemMessage(parent, problem, label);
}

} // namespace

int checkSsid(const QString &ssid, const QString &label, QWidget *parent)
{
    return report(ssidProblem(ssid), label, parent);
}

int checkWirelessKey(const QString &key, const QString &label, QWidget *parent)
{
    return report(wirelessKeyProblem(key), label, parent);
}

int checkPassword(const QString &password, const QString &label, QWidget *parent)
{
    return report(passwordProblem(password), label, parent);
}

int checkManagePassword(const QString &password, QWidget *parent)
{
    // The label comes from managePasswordLabel rather than from the caller, so every
    // management-password message names the field the same way.
    return report(managePasswordProblem(password), managePasswordLabel(), parent);
}

int showProblemMessage(QWidget *parent, FieldProblem problem, const QString &label)
{
    // The dialog lives on the stack and exec() blocks until it is dismissed, so a check returns
    // only after the user has answered.
    BaseDialog dialog(parent);
    dialog.setText(fieldProblemText(problem, label));
    return dialog.exec();
}

int showSpaceAtEndsMessage(QWidget *parent, const QString &label)
{
    return showProblemMessage(parent, FieldProblem::SpaceAtEnds, label);
}

int showNotSingleByteMessage(QWidget *parent, const QString &label)
{
    return showProblemMessage(parent, FieldProblem::NotSingleByte, label);
}

int showTooShortMessage(QWidget *parent, const QString &label)
{
    return showProblemMessage(parent, FieldProblem::TooShort, label);
}

int showIllegalCharMessage(QWidget *parent, const QString &label)
{
    return showProblemMessage(parent, FieldProblem::IllegalChar, label);
}

int showInvalidAddressMessage(QWidget *parent, const QString &label)
{
    return showProblemMessage(parent, FieldProblem::InvalidAddress, label);
}

int showSsidCharsMessage(QWidget *parent, const QString &label)
{
    return showProblemMessage(parent, FieldProblem::SsidChars, label);
}

int showSsidLengthMessage(QWidget *parent, const QString &label)
{
    return showProblemMessage(parent, FieldProblem::SsidLength, label);
}

int showEmptyValueMessage(QWidget *parent, const QString &label)
{
    return showProblemMessage(parent, FieldProblem::EmptyValue, label);
}

// These two use the default label; their problems carry fixed texts.
int showEmptyManagePasswordMessage(QWidget *parent)
{
    return showProblemMessage(parent, FieldProblem::EmptyManagePassword);
}

int showInvalidMaskMessage(QWidget *parent)
{
    return showProblemMessage(parent, FieldProblem::InvalidMask);
}

} // namespace norvex::regist
