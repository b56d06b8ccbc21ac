#pragma once

#include "modalwatch.h"
#include "passwordquery/passwordquery.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The unlock password that the window tests configure.
inline const QString unlockPassword = QStringLiteral("24680");

// How the unlock dialog is answered.
enum class Answer { Correct, WrongThenCancel, Escape, CloseBox, OkThenEscape };

// Answers the unlock dialog while "编辑" runs it modally: every time a dialog
// becomes the active modal window it goes to the answer (queued, so that a
// message box it raises may run its own loop); message boxes are recorded and
// accepted; whatever is still open after a few seconds is closed.
class UnlockAnswer
{
public:
    explicit UnlockAnswer(Answer answer)
        : m_answer(answer)
        , m_watch([this](QWidget *modal) { seen(modal); })
    {
    }

    int dialogs() const { return m_dialogs; }
    QStringList boxes() const { return m_watch.boxTexts(); }
    bool timedOut() const { return m_watch.timedOut(); }

private:
    void seen(QWidget *modal)
    {
        auto *dialog = qobject_cast<TPasswordDlg *>(modal);
        if (!dialog)
            return;
        if (dialog != m_dialog) {
            m_dialog = dialog;
            m_visit = 0;
            ++m_dialogs;
        }
        const int visit = m_visit++;
        QTimer::singleShot(0, dialog, [this, dialog, visit] { answer(dialog, visit); });
    }

    void answer(TPasswordDlg *dialog, int visit)
    {
        auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("Password"));
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("OKBtn"));
        auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("CancelBtn"));
        switch (m_answer) {
        case Answer::Correct:
            QTest::keyClicks(box, unlockPassword);
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Answer::WrongThenCancel:
            QTest::keyClicks(box, QStringLiteral("24681"));
            QTest::mouseClick(ok, Qt::LeftButton);
            QTest::mouseClick(cancel, Qt::LeftButton);
            break;
        case Answer::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Answer::CloseBox:
            dialog->close();
            break;
        case Answer::OkThenEscape:
            // OK raises a message box; Esc once the dialog is back.
            if (visit == 0) {
                QTest::keyClicks(box, unlockPassword);
                QTest::mouseClick(ok, Qt::LeftButton);
            } else {
                QTest::keyClick(box, Qt::Key_Escape);
            }
            break;
        }
    }

    Answer m_answer;
    QPointer<TPasswordDlg> m_dialog;
    int m_dialogs = 0;
    int m_visit = 0;
    ModalWatch m_watch;
};

Q_DECLARE_METATYPE(Answer)
