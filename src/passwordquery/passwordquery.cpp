#include "passwordquery.h"

#include "data/settings.h"
#include "passwordmessages.h"
#include "ui/activationkeeper.h"
#include "ui/applicationtitle.h"
#include "ui/guarded.h"
#include "ui/messagebox.h"
#include "ui/screencentre.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <limits>

namespace {

// The dialog is laid out for 96 dots per inch, like the main window.
constexpr double designDpi = 96.0;
constexpr QSize clientSize(277, 160);

const QString caption = QStringLiteral("请输入解锁密码");

// Every character as '*', the last typed one included.
const QString maskStyle = QStringLiteral("QLineEdit { lineedit-password-character: 42; "
                                         "lineedit-password-mask-delay: 0; }");

QScreen *screenFor(const QWidget *parent)
{
    if (parent && parent->screen())
        return parent->screen();
    return QGuiApplication::primaryScreen();
}

} // namespace

TPasswordDlg::TPasswordDlg(const Settings &settings, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_settings(settings)
{
    if (const QScreen *screen = screenFor(parent))
        m_scale = screen->logicalDotsPerInch() / designDpi;

    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(caption);
    // The desktop's dialog font, never the main window's.
    setFont(QApplication::font());
    setFixedSize(scaled(clientSize.width()), scaled(clientSize.height()));
    setSizeGripEnabled(false);

    createComponents();
}

bool TPasswordDlg::ask(const Settings &settings, QWidget *parent)
{
    // The parent may go away while the dialog runs (the program is told to end).
    const ActivationKeeper keeper(parent);
    QPointer<TPasswordDlg> dialog = new TPasswordDlg(settings, parent);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    delete dialog;
    return accepted;
}

void TPasswordDlg::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        centreOnScreen(this);
        Password->setFocus(Qt::ActiveWindowFocusReason);
    }
    QDialog::showEvent(event);
}

void TPasswordDlg::changeEvent(QEvent *event)
{
    // By the first activation the window manager has framed the dialog: a
    // frame unlike the owner's stand-in moves it once more.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_frameKnown) {
        m_frameKnown = true;
        centreOnScreen(this);
    }
    QDialog::changeEvent(event);
}

void TPasswordDlg::OKBtnClick()
{
    // Without a configured password nothing can match: say so, and stay locked.
    if (!m_settings.hasUnlockPassword()) {
        const ActivationKeeper keeper(this);
        PlainMessageBox box(QMessageBox::Warning, applicationTitle(),
            PasswordMessages::unlockPasswordMissing(), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    // The exact text: case and blanks at either end count. A wrong one changes nothing.
    if (m_settings.checkUnlockPassword(Password->text()))
        accept();
}

void TPasswordDlg::createComponents()
{
    Label1 = new QLabel(caption, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(scaled(16), scaled(25));
    Label1->adjustSize();

    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setGeometry(scaled(24, 59, 217, 21));
    Password->setEchoMode(QLineEdit::Password);
    Password->setStyleSheet(maskStyle);
    Password->setMaxLength(std::numeric_limits<int>::max());

    OKBtn = new QPushButton(QStringLiteral("确定"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(scaled(54, 107, 75, 25));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, guarded(this, &TPasswordDlg::OKBtnClick));

    CancelBtn = new QPushButton(QStringLiteral("取消"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(scaled(150, 107, 75, 25));
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(Password, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
}

int TPasswordDlg::scaled(int pixels) const
{
    return qRound(pixels * m_scale);
}

QRect TPasswordDlg::scaled(int left, int top, int width, int height) const
{
    return QRect(scaled(left), scaled(top), scaled(width), scaled(height));
}
