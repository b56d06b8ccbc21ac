#include "application.h"

#include "data/dataerror.h"
#include "errorbox.h"
#include "laws/laws.h"
#include "laws/windowfont.h"
#include "programicon.h"
#include "startupwindow.h"
#include "ui/applicationtitle.h"
#include "ui/qttranslations.h"

#include <QFileInfo>
#include <cxxabi.h>
#include <dlfcn.h>
#include <typeinfo>

namespace {

// Builds the window; kept out of line so that its address names the place
// where a failed start-up is reported.
[[gnu::noinline]] std::unique_ptr<TFormMain> buildMainWindow(
    Application *app, const QString &driverManager, StartupWindow *startup)
{
    TFormMain::ReadingProgress progress;
    if (startup)
        progress = [startup](int rowsRead) { startup->rowsRead(rowsRead); };
    return std::make_unique<TFormMain>(
        [app, startup](std::exception_ptr failure) {
            if (startup)
                startup->hide();
            app->handleException(failure);
        },
        nullptr, driverManager, progress);
}

// The address of buildMainWindow counted from the program's load address, so
// that it is the same at every run and can be looked up in the program file.
quintptr failureAddress()
{
    const auto code = reinterpret_cast<quintptr>(&buildMainWindow);
    Dl_info info {};
    if (dladdr(reinterpret_cast<void *>(code), &info) && info.dli_fbase)
        return code - reinterpret_cast<quintptr>(info.dli_fbase);
    return code;
}

QString typeName(const std::type_info &type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}

} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
    , m_present(&ErrorBox::show)
{
    WindowFont::installSubstitutes();
    installQtTranslations(this);
    // Every window of the program shows it, the main window too.
    setWindowIcon(ProgramIcon::icon());
    // Lets the desktop match the windows to the installed desktop entry.
    setDesktopFileName(ProgramIcon::desktopId());
}

Application::~Application() = default;

QString Application::title()
{
    return applicationTitle();
}

int Application::run()
{
    std::unique_ptr<TFormMain> window;
    {
        StartupWindow startup;
        window = createMainWindow(defaultDriverManager(), &startup);
    }
    if (!window)
        return 1;
    window->show();
    // Showing the main window makes it the active one, also without a window manager.
    window->activateWindow();
    const int status = exec();
    // Closes the result set (dropping a pending change) and the connection.
    window.reset();
    return status;
}

std::unique_ptr<TFormMain> Application::createMainWindow(
    const QString &driverManager, StartupWindow *startup)
{
    std::unique_ptr<TFormMain> window;
    try {
        window = buildMainWindow(this, driverManager, startup);
    } catch (const DataError &failure) {
        if (startup)
            startup->hide();
        showFatal(failure.kind(), failure.message());
        return nullptr;
    } catch (const std::exception &failure) {
        if (startup)
            startup->hide();
        showFatal(qPrintable(typeName(typeid(failure))), QString::fromUtf8(failure.what()));
        return nullptr;
    }
    // The application title names the program on the task bar.
    window->setWindowIconText(title());
    return window;
}

void Application::handleException(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DataError &error) {
        showError(error.message());
    } catch (const std::exception &error) {
        showError(QString::fromUtf8(error.what()));
    }
}

void Application::setBoxPresenter(BoxPresenter presenter)
{
    m_present = presenter ? std::move(presenter) : BoxPresenter(&ErrorBox::show);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &) {
        handleException(std::current_exception());
        return false;
    }
}

void Application::showError(const QString &message)
{
    m_present(title(), ErrorBox::withFullStop(message));
}

void Application::showFatal(const char *kind, const QString &message)
{
    const QString module = QFileInfo(applicationFilePath()).fileName();
    m_present(ErrorBox::fatalCaption(),
        ErrorBox::fatalText(QString::fromLatin1(kind), module, failureAddress(), message));
}
