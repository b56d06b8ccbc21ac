/*
 * Runs a grid's text search from a small dialog that is hidden, not destroyed, when it closes.
 * execute() ties it to a grid, rebuilds the column list and shows the window without waiting for
 * it to close. The button, Enter and findNext() all end in bFindClick(), which turns the controls
 * into one GridFind request and makes the column of a hit current in the grid. m_fresh links
 * successive searches: a new text, column or direction sets it, a hit clears it, and it decides
 * whether All is passed on as All or as Down. Closing gives the keyboard back to the grid's
 * window.
 */
#include "dbgridehfinddlg.h"

#include "columneh.h"
#include "data/datasource.h"
#include "data/resultset.h"
#include "dbgrideh.h"
#include "gridfind.h"
#include "ui/activationkeeper.h"
#include "ui/guarded.h"
#include "ui/screencentre.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

// The dialog is laid out for 96 dots per inch, like the main window.
constexpr double designDpi = 96.0;
// In pixels at the design resolution, like the other measures here; each goes through scaled()
// before it is used.
constexpr QSize clientSize(505, 124);
constexpr int labelLeft = 10;
constexpr int listRows = 17;
constexpr int fontPixels = 11;

const QString caption = QStringLiteral("Find text");
const QString allColumns = QStringLiteral("<All>");

// In the order of TextMatch::Kind and of GridFind::Direction.
const QStringList matchTexts { QStringLiteral("From any part of field"),
    QStringLiteral("Whole field"), QStringLiteral("From beging of field") };
const QStringList directionTexts { QStringLiteral("Up"), QStringLiteral("Down"),
    QStringLiteral("All") };
// Index of All in directionTexts.
constexpr int initialDirection = 2;

// A label whose underlined letter is only drawn: it moves the focus nowhere.
class AcceleratorLabel : public QLabel
{
public:
    AcceleratorLabel(const QString &text, QWidget *parent)
        : QLabel(text, parent)
    {
        // The ampersand only marks the underlined letter, so it must not reach screen readers:
        // "Fi&nd What:" is announced as "Find What:".
        setAccessibleName(QString(text).remove(u'&'));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // QLabel treats an ampersand as a mnemonic only when it has a buddy, and a buddy would
        // bring the shortcut along. Drawing the text here gives the underline alone, or just drops
        // the ampersand where the style shows no underlines.
        QPainter painter(this);
        const bool underline = style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this);
        style()->drawItemText(&painter, contentsRect(),
            int(Qt::AlignLeft | Qt::AlignTop)
                | (underline ? Qt::TextShowMnemonic : Qt::TextHideMnemonic),
            palette(), isEnabled(), text(), foregroundRole());
    }
};

// Ctrl reverses the direction: All becomes Up.
GridFind::Direction reversed(GridFind::Direction direction)
{
    switch (direction) {
    case GridFind::Direction::Up:
        return GridFind::Direction::Down;
    case GridFind::Direction::Down:
    case GridFind::Direction::All:
        return GridFind::Direction::Up;
    }
    return direction;
}

} // namespace

TDBGridEhFindDlg::TDBGridEhFindDlg(QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    // The scale must be known before the font, the fixed size and createComponents(), which all
    // use it. It is taken once, from the parent's screen if there is one.
    const QScreen *screen = parent && parent->screen() ? parent->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        m_scale = screen->logicalDotsPerInch() / designDpi;

    setObjectName(QStringLiteral("DBGridEhFindDlg"));
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    // The desktop's font, small enough for the lists' texts, in a Latin face
    // for the English texts where a Chinese locale would choose a Chinese one.
    QFont font = QApplication::font();
    font.setFamilies({ QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"),
        QApplication::font().family() });
    // A pixel size, so that the text grows by the same factor as the layout: at 120 dots per inch
    // the scale is 1.25 and 11 becomes 13.75, rounded to 14.
    font.setPixelSize(scaled(fontPixels));
    setFont(font);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFixedSize(scaled(clientSize.width()), scaled(clientSize.height()));
    setSizeGripEnabled(false);

    createComponents();
}

void TDBGridEhFindDlg::createComponents()
{
    cbText = new QComboBox(this);
    cbText->setObjectName(QStringLiteral("cbText"));
    cbText->setEditable(true);
    // Find next adds the texts, Enter does not.
    cbText->setInsertPolicy(QComboBox::NoInsert);
    // A list entry that differs from the typed text in letter case only must
    // never take its place (the box would put it in when editing ends).
    cbText->completer()->setCaseSensitivity(Qt::CaseSensitive);
    cbText->setMaxVisibleItems(listRows);
    cbText->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbText->setGeometry(scaled(88, 9, 316, 21));

    cbFindIn = new QComboBox(this);
    cbFindIn->setObjectName(QStringLiteral("cbFindIn"));
    cbFindIn->setMaxVisibleItems(listRows);
    cbFindIn->setGeometry(scaled(88, 32, 192, 21));

    cbMatchinType = new QComboBox(this);
    cbMatchinType->setObjectName(QStringLiteral("cbMatchinType"));
    cbMatchinType->addItems(matchTexts);
    cbMatchinType->setGeometry(scaled(88, 55, 144, 21));

    cbFindDirection = new QComboBox(this);
    cbFindDirection->setObjectName(QStringLiteral("cbFindDirection"));
    cbFindDirection->addItems(directionTexts);
    cbFindDirection->setCurrentIndex(initialDirection);
    cbFindDirection->setGeometry(scaled(88, 79, 144, 21));

    cbCharCase = new QCheckBox(QStringLiteral("Match &Case"), this);
    cbCharCase->setObjectName(QStringLiteral("cbCharCase"));
    cbCharCase->setGeometry(scaled(88, 105, 144, 14));

    cbUseFormat = new QCheckBox(QStringLiteral("Match F&ormat"), this);
    cbUseFormat->setObjectName(QStringLiteral("cbUseFormat"));
    cbUseFormat->setChecked(true);
    cbUseFormat->setGeometry(scaled(260, 105, 144, 14));

    bFind = new QPushButton(QStringLiteral("&Find next"), this);
    bFind->setObjectName(QStringLiteral("bFind"));
    bFind->setGeometry(scaled(413, 9, 82, 23));
    bFind->setDefault(true);
    connect(bFind, &QPushButton::clicked, this, guarded(this, &TDBGridEhFindDlg::bFindClick));

    bCancel = new QPushButton(QStringLiteral("Close"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bCancel->setGeometry(scaled(413, 37, 82, 22));
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    addLabel("Label1", QStringLiteral("Fi&nd What:"), 12, cbText);
    addLabel("Label2", QStringLiteral("Find &in:"), 35, cbFindIn);
    addLabel("Label3", QStringLiteral("Matc&h:"), 58, cbMatchinType);
    addLabel("Label4", QStringLiteral("Sea&rch:"), 82, cbFindDirection);

    // Match kind, case and format are not connected: changing them between two searches leaves
    // m_fresh alone, so an All search that has had a hit still goes on downwards.
    connect(cbText, &QComboBox::editTextChanged, this, &TDBGridEhFindDlg::setFresh);
    connect(cbFindIn, &QComboBox::currentIndexChanged, this, &TDBGridEhFindDlg::setFresh);
    connect(cbFindDirection, &QComboBox::currentIndexChanged, this, &TDBGridEhFindDlg::setFresh);

    const QList<QWidget *> tabOrder { cbText, cbFindIn, cbMatchinType, cbFindDirection, cbCharCase,
        cbUseFormat, bFind, bCancel };
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

QLabel *TDBGridEhFindDlg::addLabel(const char *name, const QString &text, int top, QWidget *buddy)
{
    auto *label = new AcceleratorLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    // The label fills the space up to its list, 88 - 10 = 78 pixels at scale 1, so the list must
    // have its geometry already. The height comes from the dialog's font, which the constructor
    // sets first.
    label->setGeometry(
        scaled(labelLeft), scaled(top), buddy->x() - scaled(labelLeft), fontMetrics().height());
    // Screen readers name each list by its label.
    buddy->setAccessibleName(label->accessibleName());
    return label;
}

// Can be called again for each opening: the texts searched before stay in the list of cbText, only
// the edit line is emptied. m_fresh is set after the lists are filled, so an opening starts a new
// search even if nothing in the controls changed.
void TDBGridEhFindDlg::execute(DBGridEh &grid)
{
    m_grid = &grid;
    m_owner = grid.window();
    fillFindIn(grid);
    cbText->clearEditText();
    m_fresh = true;
    show();
    activateWindow();
}

// Keeps m_findInColumns parallel to the entries of cbFindIn, with the entry for all columns last
// and without a counterpart. With three visible columns that entry has index 3, equal to the size
// of m_findInColumns, which is how bFindClick() recognises it.
void TDBGridEhFindDlg::fillFindIn(const DBGridEh &grid)
{
    m_findInColumns.clear();
    cbFindIn->clear();
    for (ColumnEh *c : grid.visibleColumns()) {
        m_findInColumns << c;
        cbFindIn->addItem(c->title);
    }
    cbFindIn->addItem(allColumns);
    const ColumnEh *current = grid.currentColumn();
    const int titled = current
        ? cbFindIn->findText(current->title, Qt::MatchExactly | Qt::MatchCaseSensitive)
        : -1;
    // Without a current column, or when its title is not listed because it is hidden, the search
    // covers all columns.
    cbFindIn->setCurrentIndex(titled >= 0 ? titled : cbFindIn->count() - 1);
}

void TDBGridEhFindDlg::findNext()
{
    bFindClick();
}

void TDBGridEhFindDlg::bFindClick()
{
    const QString text = cbText->currentText();
    if (cbText->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        // Keeping the text in the list is no change of the text.
        const bool fresh = m_fresh;
        // Adding the first entry to an empty box can select it and change the edit line, and
        // setEditText() may report a change too; m_fresh is put back afterwards so that a running
        // search is not restarted.
        cbText->addItem(text);
        cbText->setEditText(text);
        m_fresh = fresh;
    }

    DBGridEh *grid = m_grid;
    const DataSource *source = grid ? grid->dataSource() : nullptr;
    const ResultSet *rs = source ? source->resultSet() : nullptr;
    // The text has been kept in the list by now, even when there is no open result set to search.
    if (!rs || !rs->isActive())
        return;

    auto direction = GridFind::Direction(cbFindDirection->currentIndex());
    // The keyboard is asked directly because this method is reached from a click, a key press or
    // findNext() and gets no event. The box itself keeps its entry, so m_fresh is not touched.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier)
        direction = reversed(direction);
    // After a hit, All goes on as Down from there. The order matters: with Ctrl held, All has
    // already become Up and stays so.
    if (!m_fresh && direction == GridFind::Direction::All)
        direction = GridFind::Direction::Down;

    ColumnEh *column = nullptr;
    const int findIn = cbFindIn->currentIndex();
    // Past the last column the entry stands for all columns, and column stays null.
    if (findIn < m_findInColumns.size()) {
        column = m_findInColumns.value(findIn);
    }

    const GridFind::Request request {
        TextMatch(text, TextMatch::Kind(cbMatchinType->currentIndex()), cbCharCase->isChecked()),
        direction,
        column,
        cbUseFormat->isChecked(),
    };
    ColumnEh *hit = GridFind::findNext(*grid, request);
    // A miss leaves the current column and m_fresh as they were, so repeating a fresh All search
    // passes All again.
    if (!hit)
        return;
    m_fresh = false;
    // A case-sensitive hit shows its column too.
    grid->setCurrentColumn(hit);
}

void TDBGridEhFindDlg::keyPressEvent(QKeyEvent *event)
{
    // Enter is Find next wherever the focus is, also with Ctrl held (which
    // reverses the direction); an open list takes it before it comes here.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Alt+Enter and all other keys, such as Esc for closing, keep QDialog's handling.
    if (enter && !(event->modifiers() & Qt::AltModifier)) {
        event->accept();
        bFindClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TDBGridEhFindDlg::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window; then the place and the focus are left as the user had them.
    if (!event->spontaneous()) {
        centreOnScreen(this);
        cbText->setFocus(Qt::ActiveWindowFocusReason);
    }
    QDialog::showEvent(event);
}

void TDBGridEhFindDlg::changeEvent(QEvent *event)
{
    // By the first activation the window manager has framed the dialog.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_frameKnown) {
        // Centres once more now that the frame counts in the size. The flag limits this to the
        // first activation, so that coming back to the dialog later does not undo a move by the
        // user.
        m_frameKnown = true;
        centreOnScreen(this);
    }
    QDialog::changeEvent(event);
}

void TDBGridEhFindDlg::done(int result)
{
    // Hides the dialog first, so that it no longer holds the activation when m_owner, the window
    // noted by execute(), gets it back.
    QDialog::done(result);
    // The window below gets the keyboard back, its focused control with it.
    ActivationKeeper::giveBack(m_owner);
}

int TDBGridEhFindDlg::scaled(int pixels) const
{
    return qRound(pixels * m_scale);
}

QRect TDBGridEhFindDlg::scaled(int left, int top, int width, int height) const
{
    // Each value is rounded by itself: at scale 1.25, (88, 9, 316, 21) becomes (110, 11, 395, 26).
    // Gaps between controls can therefore differ by a pixel from the scaled design.
    return QRect(scaled(left), scaled(top), scaled(width), scaled(height));
}
