#include "dbcombobox.h"

#include "dbedit.h"
#include "editmenu.h"
#include "ui/guarded.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <algorithm>
#include <iterator>

namespace {

bool isPassiveKey(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}

// Keys that only move the caret, select or copy.
bool keepsText(const QKeyEvent *event)
{
    static const QKeySequence::StandardKey keys[] = { QKeySequence::Copy, QKeySequence::SelectAll,
        QKeySequence::MoveToPreviousChar, QKeySequence::MoveToNextChar,
        QKeySequence::SelectPreviousChar, QKeySequence::SelectNextChar,
        QKeySequence::MoveToPreviousWord, QKeySequence::MoveToNextWord,
        QKeySequence::SelectPreviousWord, QKeySequence::SelectNextWord,
        QKeySequence::MoveToStartOfLine, QKeySequence::MoveToEndOfLine,
        QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine };
    return std::any_of(std::begin(keys), std::end(keys),
        [event](QKeySequence::StandardKey key) { return event->matches(key); });
}

} // namespace

DBComboBox::DBComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    // Completion to the first entry that begins with the typed text, any case;
    // the completed rest stays selected so the next character replaces it.
    completer()->setCompletionMode(QCompleter::InlineCompletion);
    completer()->setCaseSensitivity(Qt::CaseInsensitive);
    lineEdit()->installEventFilter(this);
    m_link.setReadOnly(true);
    connect(&m_link, &FieldDataLink::dataChanged, this, &DBComboBox::showField);
    connect(this, &QComboBox::activated, this, guarded(this, &DBComboBox::onActivated));
    bindTextBox(this, lineEdit());
}

void DBComboBox::showField()
{
    const QString shown = fieldTextForBox();
    if (shown == currentText())
        return;
    m_showing = true;
    // Exactly as stored, also when the text is not in the list; the matching
    // entry is the current one, so that the arrows step on from it.
    setCurrentIndex(findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
    setEditText(shown);
    lineEdit()->setCursorPosition(0);
    m_showing = false;
    if (hasFocus())
        lineEdit()->selectAll();
}

void DBComboBox::onActivated(int index)
{
    if (m_showing)
        return;
    const QString chosen = itemText(index);
    if (!requestEdit()) {
        showField(); // a refused choice changes nothing
        return;
    }
    m_showing = true;
    setEditText(chosen);
    m_showing = false;
    m_link.setModified();
}

void DBComboBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_link.reset();
        lineEdit()->selectAll();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_link.isEditing()) {
        // Enter is no edit request: it must not pick a list entry either.
        event->ignore();
        return;
    }
    if (!isPassiveKey(event->key()) && !requestEdit()) {
        // Refused: the text may still be selected and copied.
        if (keepsText(event) && !m_forwarding) {
            // A key the line edit leaves comes back here: sent once only.
            const QScopedValueRollback forwarding(m_forwarding, true);
            QCoreApplication::sendEvent(lineEdit(), event);
        }
        event->accept();
        return;
    }
    const QString before = currentText();
    QComboBox::keyPressEvent(event);
    if (currentText() != before)
        m_link.setModified();
}

void DBComboBox::wheelEvent(QWheelEvent *event)
{
    // The wheel steps through the list: a choice like any other.
    if (!requestEdit()) {
        event->accept();
        return;
    }
    const QString before = currentText();
    QComboBox::wheelEvent(event);
    if (currentText() != before)
        m_link.setModified();
}

bool DBComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit()) {
        switch (event->type()) {
        case QEvent::ContextMenu:
            createEditMenu(lineEdit(), m_link.isReadOnly(), [this] {
                return requestEdit();
            })->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton && !requestEdit())
                return true;
            break;
        case QEvent::InputMethod:
            if (!static_cast<QInputMethodEvent *>(event)->commitString().isEmpty()
                && !requestEdit())
                return true;
            break;
        default:
            break;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void DBComboBox::focusOutEvent(QFocusEvent *event)
{
    // Leaving, QComboBox picks the entry that matches the text in any letter
    // case: no choice of the user's, so it neither starts editing nor changes
    // what is shown.
    const QString shown = currentText();
    m_showing = true;
    QComboBox::focusOutEvent(event);
    if (currentText() != shown)
        setEditText(shown);
    m_showing = false;
    updateOnLeaving(event);
}
