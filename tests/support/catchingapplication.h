#pragma once

#include "testsupport.h"
#include "ui/guarded.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>

// A QApplication that, like the program's own, keeps going when a handler
// throws; it records the messages instead of showing error boxes. With
// showsBoxes it also shows each in a modal box, whose own event loop runs
// what the failing handler queued, as the program's error box does (a
// ModalWatch closes them).
class CatchingApplication : public QApplication, public FailureSink
{
public:
    using QApplication::QApplication;

    void handleException(std::exception_ptr failure) override
    {
        errors << TestSupport::failureText(failure);
        if (showsBoxes) {
            QWidget *active = activeWindow();
            QMessageBox box(QMessageBox::Critical, QString(), errors.last(), QMessageBox::Ok);
            box.exec();
            // The window manager's part: the window below the box becomes
            // active again, later, as on X.
            if (active)
                QTimer::singleShot(0, active, [active] { active->activateWindow(); });
        }
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &) {
            handleException(std::current_exception());
        }
        return false;
    }

    static CatchingApplication *instance() { return static_cast<CatchingApplication *>(qApp); }
    static QStringList takeErrors()
    {
        QStringList list = instance()->errors;
        instance()->errors.clear();
        return list;
    }

    QStringList errors;
    bool showsBoxes = false;
};

// QTEST_MAIN with the catching application.
#define TORVENNA_TEST_MAIN(TestObject)                                                             \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        CatchingApplication app(argc, argv);                                                       \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
