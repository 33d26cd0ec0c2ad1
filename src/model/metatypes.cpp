/*
 * Registers the model's value types with Qt's meta-type system so they can travel through queued
 * signals and be inspected by QSignalSpy.
 */
#include "metatypes.h"

#include "apinfo.h"
#include "aptypes.h"
#include "passwordchangerequest.h"
#include "quicksettingsrequest.h"

#include <QList>
#include <QMetaType>

namespace norvex::regist {

void registerModelMetaTypes()
{
    // A function-local static is initialized only once, even with concurrent callers, so the
    // lambda runs on the first call and later calls do nothing.
    static const bool done = [] {
        // Each type is registered under its short and its qualified name, so signal signatures
        // written either way resolve to it.
        qRegisterMetaType<MAC>("MAC");
        qRegisterMetaType<MAC>("norvex::regist::MAC");
        qRegisterMetaType<APAction>("APAction");
        qRegisterMetaType<APAction>("norvex::regist::APAction");
        qRegisterMetaType<ActionResult>("ActionResult");
        qRegisterMetaType<ActionResult>("norvex::regist::ActionResult");
        qRegisterMetaType<APStatus>("APStatus");
        qRegisterMetaType<APStatus>("norvex::regist::APStatus");
        qRegisterMetaType<APInfo>("APInfo");
        qRegisterMetaType<APInfo>("norvex::regist::APInfo");
        // The list is registered only under its qualified spelling.
        qRegisterMetaType<QList<MAC>>("QList<norvex::regist::MAC>");
        qRegisterMetaType<QuickSettingsRequest>("QuickSettingsRequest");
        qRegisterMetaType<QuickSettingsRequest>("norvex::regist::QuickSettingsRequest");
        qRegisterMetaType<PasswordChangeRequest>("PasswordChangeRequest");
        qRegisterMetaType<PasswordChangeRequest>("norvex::regist::PasswordChangeRequest");
        return true;
    }();
    // The flag exists only to trigger the one-time initialization. Q_UNUSED keeps the compiler
    // from warning about an unused variable.
    Q_UNUSED(done)
}

} // namespace norvex::regist
