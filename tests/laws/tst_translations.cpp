// Qt's own translations as the program loads them: the export's save dialog
// speaks the user's language, while every text that the program defines
// itself stays as it is, in a Chinese and in an English locale.
#include "dbwidgets/dbgridehfinddlg.h"
#include "laws/savedialog.h"
#include "ui/messagebox.h"
#include "ui/qttranslations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

namespace {

// The window title and the texts of every label, button and list of a window.
QStringList textsOf(const QWidget *window)
{
    QStringList texts { window->windowTitle() };
    for (const QLabel *label : window->findChildren<QLabel *>())
        texts << label->text();
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
        texts << button->text();
    for (const QComboBox *box : window->findChildren<QComboBox *>()) {
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
    }
    return texts;
}

// The texts that the program defines itself: the find dialog's English ones
// and a message box's plain buttons.
QStringList programTexts()
{
    TDBGridEhFindDlg find;
    PlainMessageBox box(QMessageBox::Critical, u"Torvenna安评数据库"_qs, u"文件已导出。"_qs,
        QMessageBox::Ok | QMessageBox::Cancel);
    return textsOf(&find) + textsOf(&box);
}

struct SaveDialogTexts
{
    QString title;
    QString save;
    QString cancel;
};

// The export's save dialog as it shows, cancelled.
SaveDialogTexts saveDialogTexts()
{
    QWidget owner;
    SaveDialog dialog(&owner);
    dialog.setFilter(u"excel文件"_qs, u"*.xls"_qs);
    dialog.setDefaultExt(u"xls"_qs);
    SaveDialogTexts seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *shown = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!shown)
            return;
        const auto *buttons = shown->findChild<QDialogButtonBox *>();
        seen.title = shown->windowTitle();
        if (buttons && buttons->button(QDialogButtonBox::Save))
            seen.save = buttons->button(QDialogButtonBox::Save)->text();
        if (buttons && buttons->button(QDialogButtonBox::Cancel))
            seen.cancel = buttons->button(QDialogButtonBox::Cancel)->text();
        shown->reject();
    });
    poll.start(20);
    QTimer::singleShot(5000, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    dialog.execute();
    return seen;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void saveDialogFollowsTheLocale_data();
    void saveDialogFollowsTheLocale();

private:
    QStringList m_untranslated;
    QTranslator *m_translator = nullptr;
};

void TestTranslations::initTestCase()
{
    m_untranslated = programTexts();
    QVERIFY(m_untranslated.contains(u"Find text"_qs));
    QVERIFY(m_untranslated.contains(u"OK"_qs));
}

void TestTranslations::cleanup()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator);
    delete std::exchange(m_translator, nullptr);
    QLocale::setDefault(QLocale::c());
}

void TestTranslations::saveDialogFollowsTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("cancel");

    QTest::newRow("zh_CN") << u"zh_CN"_qs << u"另存为"_qs << u"保存(&S)"_qs << u"取消"_qs;
    QTest::newRow("C") << u"C"_qs << u"Save As"_qs << u"&Save"_qs << u"Cancel"_qs;
    QTest::newRow("en_US") << u"en_US"_qs << u"Save As"_qs << u"&Save"_qs << u"Cancel"_qs;
}

void TestTranslations::saveDialogFollowsTheLocale()
{
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    m_translator = installQtTranslations(qApp);
    QVERIFY(m_translator || locale == u"C");

    const SaveDialogTexts seen = saveDialogTexts();
    QFETCH(QString, title);
    QFETCH(QString, save);
    QFETCH(QString, cancel);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.save, save);
    QCOMPARE(seen.cancel, cancel);
    QCOMPARE(programTexts(), m_untranslated);
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
