#include "dbnavigator.h"

#include "data/datasource.h"
#include "data/resultset.h"
#include "dbnavigator_glyph.h"
#include "ui/activationkeeper.h"
#include "ui/guarded.h"
#include "ui/messagebox.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QToolButton>

namespace {

// A held Prior or Next steps after this long, then at every interval.
constexpr int RepeatDelay = 400;
constexpr int RepeatInterval = 100;

// Pictures are 16 pixels on a 41-pixel navigator and grow with it.
constexpr int GlyphSize = 16;
constexpr int DesignHeight = 41;

// The confirmation's texts, in English like the data layer's own messages.
namespace ConfirmText {
constexpr QLatin1String caption("Confirm");
constexpr QLatin1String question("Delete record?");
} // namespace ConfirmText

class NavigatorButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void changeEvent(QEvent *event) override
    {
        QToolButton::changeEvent(event);
        // Disabled while held (Next reaching the end), QAbstractButton lets its
        // repeat timer run on; toggling the repeat stops it.
        if (event->type() == QEvent::EnabledChange && !isEnabled() && autoRepeat()) {
            setAutoRepeat(false);
            setAutoRepeat(true);
        }
    }
};

// A message box centred on the screen rather than on its parent window.
class ScreenCentredBox : public PlainMessageBox
{
public:
    using PlainMessageBox::PlainMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        // The base class gives the box its final size here.
        PlainMessageBox::showEvent(event);
        const QWidget *owner = parentWidget();
        const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
};

} // namespace

DBNavigator::DBNavigator(QWidget *parent)
    : QWidget(parent)
    , m_confirmDelete([this] { return confirmDeleteBox(this); })
{
    setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < ButtonCount; ++i) {
        const auto which = Button(i);
        auto *b = new NavigatorButton(this);
        b->setObjectName(buttonName(which));
        b->setAccessibleName(buttonName(which));
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIcon(navigatorGlyph(which));
        if (which == Button::Prior || which == Button::Next) {
            b->setAutoRepeat(true);
            b->setAutoRepeatDelay(RepeatDelay);
            b->setAutoRepeatInterval(RepeatInterval);
        }
        connect(b, &QAbstractButton::clicked, this, guarded([this, which] { act(which); }));
        m_buttons[size_t(i)] = b;
    }
    layoutButtons();
    updateButtons();
}

DBNavigator::~DBNavigator() = default;

QString DBNavigator::buttonName(Button which)
{
    switch (which) {
    case Button::First:
        return QStringLiteral("First");
    case Button::Prior:
        return QStringLiteral("Prior");
    case Button::Next:
        return QStringLiteral("Next");
    case Button::Last:
        return QStringLiteral("Last");
    case Button::Insert:
        return QStringLiteral("Insert");
    case Button::Delete:
        return QStringLiteral("Delete");
    case Button::Edit:
        return QStringLiteral("Edit");
    case Button::Post:
        return QStringLiteral("Post");
    case Button::Cancel:
        return QStringLiteral("Cancel");
    }
    return QString();
}

QAbstractButton *DBNavigator::button(Button which) const
{
    return m_buttons[size_t(which)];
}

DataSource *DBNavigator::dataSource() const
{
    return m_link.dataSource();
}

void DBNavigator::setDataSource(DataSource *source)
{
    m_link.setDataSource(source);
}

void DBNavigator::setDeleteConfirmation(DeleteConfirmation confirm)
{
    if (confirm)
        m_confirmDelete = std::move(confirm);
    else
        m_confirmDelete = [this] { return confirmDeleteBox(this); };
}

bool DBNavigator::confirmDeleteBox(QWidget *parent)
{
    const ActivationKeeper keeper(parent);
    ScreenCentredBox box(QMessageBox::Question, ConfirmText::caption, ConfirmText::question,
        QMessageBox::Ok | QMessageBox::Cancel, parent ? parent->window() : nullptr);
    box.setDefaultButton(QMessageBox::Ok);
    // Esc and the close box both answer Cancel.
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == box.button(QMessageBox::Ok);
}

void DBNavigator::updateButtons()
{
    const ResultSet *rs = m_link.resultSet();
    const bool open = rs && rs->isActive();
    const bool modifiable = open && rs->canModify();
    const bool editing = open && rs->isEditing();
    const bool bof = open && rs->bof();
    const bool eof = open && rs->eof();

    auto enable = [this](Button which, bool on) { m_buttons[size_t(which)]->setEnabled(on); };
    enable(Button::First, open && !bof);
    enable(Button::Prior, open && !bof);
    enable(Button::Next, open && !eof);
    enable(Button::Last, open && !eof);
    enable(Button::Insert, modifiable);
    enable(Button::Delete, modifiable && !(bof && eof));
    enable(Button::Edit, modifiable && !editing);
    enable(Button::Post, modifiable && editing);
    enable(Button::Cancel, modifiable && editing);
}

void DBNavigator::act(Button which)
{
    try {
        perform(which);
    } catch (...) {
        // A held button stops repeating at the first failed step, so that the
        // error box is shown once; the failure itself goes on.
        m_buttons[size_t(which)]->setDown(false);
        throw;
    }
}

void DBNavigator::perform(Button which)
{
    ResultSet *rs = m_link.resultSet();
    if (!rs || !rs->isActive())
        return;
    switch (which) {
    case Button::First:
        rs->first();
        break;
    case Button::Prior:
        rs->prior();
        break;
    case Button::Next:
        rs->next();
        break;
    case Button::Last:
        rs->last();
        break;
    case Button::Insert:
        rs->insert();
        break;
    case Button::Delete: {
        if (!m_confirmDelete())
            return;
        // The box ran an event loop of its own: look again.
        rs = m_link.resultSet();
        if (rs && rs->isActive())
            rs->deleteRecord();
        break;
    }
    case Button::Edit:
        rs->edit();
        break;
    case Button::Post:
        rs->post();
        break;
    case Button::Cancel:
        rs->cancel();
        break;
    }
}

void DBNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void DBNavigator::layoutButtons()
{
    // The width is shared out evenly: 40 pixels each on a 360-pixel navigator.
    const int side = qMax(8, (height() * GlyphSize + DesignHeight / 2) / DesignHeight);
    for (int i = 0; i < ButtonCount; ++i) {
        const int left = i * width() / ButtonCount;
        const int right = (i + 1) * width() / ButtonCount;
        QToolButton *b = m_buttons[size_t(i)];
        b->setGeometry(left, 0, right - left, height());
        b->setIconSize(QSize(side, side));
    }
}
