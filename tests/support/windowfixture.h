#pragma once

#include "data/connection.h"
#include "data/datasource.h"
#include "data/resultset.h"
#include "data/settings.h"
#include "dbwidgets/dbedit.h"
#include "dbwidgets/dbgrideh.h"
#include "dbwidgets/dbnavigator.h"
#include "laws/laws.h"
#include "testsupport.h"
#include "unlockanswer.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The main window over one test catalogue, its settings in a private
// configuration folder. The catalogue's content is the test's business.
struct WindowFixture
{
    explicit WindowFixture(const TestSupport::Backend &catalogue)
        : backend(catalogue)
    {
        // TFormMain reads $XDG_CONFIG_HOME/Torvenna/laws.ini.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        useSettingsOf(backend);
    }

    // Points the settings at another backend's data source, user and password.
    void useSettingsOf(const TestSupport::Backend &target)
    {
        m_settingsFile = TestSupport::writeSettings(settingsFolder(), target);
    }
    QString settingsFolder() const { return config.path() + u"/Torvenna"_qs; }
    // The window's settings file (each call reads it afresh).
    Settings settings() const { return Settings(m_settingsFile); }

    // Builds the window; failures of its connect and first opening land in
    // `failures`. With visible, the window is shown and active.
    void create(bool visible = true)
    {
        window = std::make_unique<TFormMain>(TestSupport::collectFailures(failures));
        if (visible)
            show();
    }
    // Takes a window built elsewhere (by the application object); returns it.
    TFormMain *adopt(std::unique_ptr<TFormMain> built)
    {
        window = std::move(built);
        return window.get();
    }
    void show()
    {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    template<typename T = QWidget>
    T *child(const QString &name) const
    {
        return TestSupport::child<T>(window.get(), name);
    }
    template<typename T = QWidget>
    T *child(const char *name) const
    {
        return child<T>(QString::fromLatin1(name));
    }
    ResultSet *resultSet() const { return child<ResultSet>("ADOQuery1"); }
    DataSource *dataSource() const { return child<DataSource>("DataSource1"); }
    DBGridEh *grid() const { return child<DBGridEh>("DBGridEh1"); }
    DBEdit *edit(const char *name) const { return child<DBEdit>(name); }
    QLineEdit *nameBox() const { return child<QLineEdit>("EditLaws"); }
    QLineEdit *numberBox() const { return child<QLineEdit>("EditNo"); }
    QPushButton *searchButton() const { return child<QPushButton>("Button1"); }

    // The grid column bound to the field (as the window names it).
    ColumnEh *column(const QString &fieldName) const
    {
        for (ColumnEh *c : grid()->columns())
            if (c->fieldName == fieldName)
                return c;
        qFatal("no grid column %s", qPrintable(fieldName));
        return nullptr;
    }
    QPoint cellCentre(int line, const QString &fieldName) const
    {
        return grid()->cellRect(line, column(fieldName)).center();
    }
    void clickCell(int line, const QString &fieldName, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(grid()->cellArea(), button, {}, cellCentre(line, fieldName));
    }
    // The grid's text of a column for every row of the result set, in its order.
    QStringList columnTexts(const QString &fieldName) const
    {
        QStringList texts;
        const ResultSet *rs = resultSet();
        const int rows = rs->isActive() ? rs->positionCount() : 0;
        for (int position = 0; position < rows; ++position)
            texts << grid()->cellParams(position, column(fieldName)).text;
        return texts;
    }

    // Focuses a widget and types text into it one character at a time, as the
    // keyboard does (QTest::keyClicks cannot send Chinese).
    static void typeText(QWidget *w, const QString &text)
    {
        w->setFocus();
        for (QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    // Unlocks one editor the way edit mode does, without the password dialog.
    void unlockEditor(const char *name)
    {
        dataSource()->setAutoEdit(true);
        edit(name)->setReadOnly(false);
    }

    // Runs "编辑" from the menu with the dialog answered as given.
    void runEditCommand(UnlockAnswer &watch)
    {
        child<QAction>("N2")->trigger();
        QVERIFY(!watch.timedOut());
        // The dialog gives the activation back to the window when it closes.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // Edit mode as the user enters it: "编辑" and the unlock password (which
    // the settings must hold, see setUnlockPassword of settings()).
    void unlock()
    {
        UnlockAnswer watch(Answer::Correct);
        runEditCommand(watch);
        QCOMPARE(watch.dialogs(), 1);
        QVERIFY(child("LbExport")->isEnabled());
    }

    // Inputs as the user makes them on the named editor, in order:
    //   click            a mouse click (focuses an edit box; steps the check box)
    //   focus            the keyboard focus as by Tab
    //   key:SEQ          a key with its modifiers to the focused control (Ctrl+V, End ...)
    //   type:TEXT        typed characters
    //   ime:TEXT         text committed by an input method
    //   choose:N         the combo box's list opened and entry N taken
    //   nav:BUTTON       a click on the navigator's button (Post, Next ...)
    //   grid:LINE        a click through the window on the grid's line LINE
    void perform(const QString &editor, const QStringList &inputs)
    {
        QWidget *target = child(editor);
        for (const QString &input : inputs) {
            const QString arg = input.section(u':', 1);
            QWidget *focused = QApplication::focusWidget();
            if (input == u"click") {
                const QPoint at(8, target->height() / 2);
                if (auto *combo = qobject_cast<QComboBox *>(target))
                    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton, {}, at);
                else
                    QTest::mouseClick(target, Qt::LeftButton, {}, at);
                QVERIFY2(target->hasFocus(), qPrintable(editor));
            } else if (input == u"focus") {
                target->setFocus(Qt::TabFocusReason);
                QVERIFY2(target->hasFocus(), qPrintable(editor));
            } else if (input.startsWith(u"key:")) {
                const QKeyCombination key = QKeySequence::fromString(arg)[0];
                QTest::keyClick(focused, key.key(), key.keyboardModifiers());
            } else if (input.startsWith(u"type:")) {
                for (const QChar ch : arg) {
                    if (ch.unicode() > 0x20 && ch.unicode() < 0x7f)
                        QTest::keyClick(focused, char(ch.unicode()));
                    else if (ch == u' ')
                        QTest::keyClick(focused, Qt::Key_Space);
                    else
                        QTest::sendKeyEvent(
                            QTest::Click, focused, Qt::Key_unknown, QString(ch), Qt::NoModifier);
                }
            } else if (input.startsWith(u"ime:")) {
                QInputMethodEvent event;
                event.setCommitString(arg);
                QApplication::sendEvent(focused, &event);
            } else if (input.startsWith(u"choose:")) {
                auto *combo = qobject_cast<QComboBox *>(target);
                QVERIFY(combo);
                combo->showPopup();
                QAbstractItemView *list = combo->view();
                QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), 1000);
                // Arrows to the entry, then Enter takes it.
                list->setCurrentIndex(list->model()->index(arg.toInt(), 0));
                QTest::keyClick(list, Qt::Key_Return);
                QTRY_VERIFY_WITH_TIMEOUT(!list->isVisible(), 1000);
            } else if (input.startsWith(u"nav:")) {
                auto *nav = child<DBNavigator>("DBNavigator1");
                QAbstractButton *button = nullptr;
                for (int b = 0; b < DBNavigator::ButtonCount; ++b)
                    if (DBNavigator::buttonName(DBNavigator::Button(b)) == arg)
                        button = nav->button(DBNavigator::Button(b));
                QVERIFY2(button, qPrintable(arg));
                QVERIFY2(button->isEnabled(), qPrintable(arg));
                QTest::mouseClick(button, Qt::LeftButton);
                // The navigator never takes the focus (an error box in between
                // gives the activation back later).
                QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), focused, 1000);
            } else if (input.startsWith(u"grid:")) {
                QWidget *cells = grid()->cellArea();
                const QPoint at = cells->mapTo(window.get(), cellCentre(arg.toInt(), u"title"_qs));
                QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
            } else {
                QFAIL(qPrintable(u"unknown input "_qs + input));
            }
        }
    }

    // The catalogue's rows as a second connection reads them, in Id order.
    QList<QStringList> storedRows() const
    {
        return TestSupport::query(backend,
            u"SELECT Id, title, publish_No, Date_publish, Date_Valid, publisher, Valid, url, "
            "date_invalide, type1, type2, media FROM law_regulations ORDER BY Id"_qs);
    }
    // One stored value, or "<no row>".
    QString stored(const QString &column, int id) const
    {
        const QList<QStringList> rows = TestSupport::query(
            backend, u"SELECT %1 FROM law_regulations WHERE Id = %2"_qs.arg(column).arg(id));
        return rows.size() == 1 ? rows.first().value(0) : u"<no row>"_qs;
    }

    TestSupport::Backend backend;
    QTemporaryDir config;
    std::unique_ptr<TFormMain> window;
    QStringList failures;

private:
    QString m_settingsFile;
};
