#pragma once

#include "basedialog.h"
#include "resourceinit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace formstest {

// Common set-up of every forms test: scratch settings and the resource bundle.
inline void initFormsTest()
{
    QStandardPaths::setTestModeEnabled(true);
    norvex::regist::initResources();
}

// Message dialogs answered by the test seam, with nothing recorded yet.
inline void resetMessages(int defaultAnswer = 1)
{
    norvex::regist::BaseDialog::clearAnswers();
    norvex::regist::BaseDialog::setDefaultAnswer(defaultAnswer);
    norvex::regist::BaseDialog::clearShownMessages();
}

// Calls fn with the next modal widget once it is shown (polls the event loop). Use it before a
// call that runs exec() for real; fn must end that exec().
inline void whenModalShown(std::function<void(QWidget *)> fn, int timeoutMs = 5000)
{
    auto *timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, fn, clock, timeoutMs]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            fn(modal);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

template<typename T>
T *child(const QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

} // namespace formstest
