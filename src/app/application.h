#pragma once

#include "data/sqlsession.h"
#include "ui/guarded.h"

#include <QApplication>
#include <exception>
#include <functional>
#include <memory>

class StartupWindow;
class TFormMain;

// The application object: its title, the event loop, and the error box that
// every failure of a handler is shown in.
class Application : public QApplication, public FailureSink
{
    Q_OBJECT

public:
    // Shows a box; the default is ErrorBox::show. Tests record instead.
    using BoxPresenter = std::function<void(const QString &caption, const QString &text)>;

    Application(int &argc, char **argv);
    ~Application() override;

    static QString title();

    // Start-up from building the main window to the end of the event loop;
    // returns the exit status.
    int run();

    // Builds the main window, still invisible. A failure that escapes the
    // building is shown in the fatal box and gives nullptr. A start-up window
    // shows the first reading's progress; it is hidden before any box.
    std::unique_ptr<TFormMain> createMainWindow(
        const QString &driverManager = defaultDriverManager(), StartupWindow *startup = nullptr);

    // Shows a failure in the error box; the program goes on.
    void handleException(std::exception_ptr failure) override;

    void setBoxPresenter(BoxPresenter presenter);

    // The last guard: a failure that a handler let through still ends in the box.
    bool notify(QObject *receiver, QEvent *event) override;

private:
    void showError(const QString &message);
    void showFatal(const char *kind, const QString &message);

    BoxPresenter m_present;
};
