// Exporting the catalogue through the main window on both backends: the
// unlock, the export link, the save dialog and the confirmation box as a user
// answers them, the file read back by an independent reader and compared with
// the grid cell by cell, the grid's position afterwards, a pending edit, and
// every failure with the earlier file left byte for byte as it was.
#include "biffrecords.h"
#include "catchingapplication.h"
#include "data/field.h"
#include "data/messages.h"
#include "data/settings.h"
#include "dbwidgets/dbgrideh.h"
#include "dbwidgets/dbnavigator.h"
#include "export/exporterror.h"
#include "export/exportmessages.h"
#include "laws/gridexport.h"
#include "laws/windowfont.h"
#include "modalwatch.h"
#include "mouseinput.h"
#include "passwordquery/passwordquery.h"
#include "windowfixture.h"
#include "xlsreadback.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

using State = ResultSet::State;

namespace {

// Deliberately not a workbook, so an untouched file cannot be mistaken for a new export when the
// bytes are compared.
const QByteArray earlierContent = QByteArrayLiteral("the earlier export\n");

// Answers the modal windows of one command as a user does: the unlock dialog
// with the password, the save dialog with a typed file name (or Esc), the
// confirmation box with a key. Records what it saw, and closes whatever is
// still open after ten seconds so that no test hangs.
class ModalAnswers
{
public:
    // TypeName replaces the whole name and presses Return, KeepOffered presses Return on what the
    // dialog proposes, and Cancel presses Esc.
    enum class Dialog { TypeName, KeepOffered, Cancel };

    // Filled by position in onModal, so the order of the members has to match the list there. The
    // three flags start at the opposite of what saveDialog expects and cannot pass by being left
    // unset.
    struct DialogSeen
    {
        QStringList nameFilters;
        QString defaultSuffix;
        bool saves = false;
        bool confirmsOverwrite = true;
        bool hidesPatterns = false;
        QString offered; // the file the dialog opened with, full path
        QString nameBox; // the text of its file name box
    };
    // Also filled by position, in onBox. verifyConfirmation compares the fields after the box has
    // closed, when the box itself can no longer be asked.
    struct BoxSeen
    {
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        bool okIsDefault = false;
        bool okIsEscape = false;
        bool modal = false;
    };

    // Has to be constructed before the command starts, because the modal windows run inside that
    // command and are answered from there. The last argument of the watch is the ten second limit,
    // in milliseconds.
    explicit ModalAnswers(
        Dialog dialog, QString fileName = QString(), Qt::Key boxKey = Qt::Key_Return)
        : m_dialog(dialog)
        , m_fileName(std::move(fileName))
        , m_boxKey(boxKey)
        , m_watch([this](QWidget *modal) { onModal(modal); }, 10000)
    {
        m_watch.setBoxHandler([this](QMessageBox *box) { onBox(box); });
    }

    QList<DialogSeen> dialogs;
    QList<BoxSeen> boxes;
    int unlockDialogs = 0;
    bool timedOut() const { return m_watch.timedOut(); }

private:
    // Answered from the event loop, so that a window that opens another one
    // meanwhile runs its own loop.
    void onModal(QWidget *modal)
    {
        if (auto *unlock = qobject_cast<TPasswordDlg *>(modal)) {
            ++unlockDialogs;
            // The dialog is the context object of the timer, so the answer is dropped if the
            // dialog is destroyed before the timer fires.
            QTimer::singleShot(0, unlock, [unlock] {
                auto *box = unlock->findChild<QLineEdit *>(u"Password"_qs);
                QTest::keyClicks(box, unlockPassword);
                QTest::keyClick(box, Qt::Key_Return);
            });
        } else if (auto *save = qobject_cast<QFileDialog *>(modal)) {
            // Recorded before the answer is typed, so these are the values the dialog opened with.
            // A missing name box gets a text of its own, because an empty string is what
            // saveDialog expects of the first dialog and would hide the lack of a box. With no
            // file selected, offered is empty.
            dialogs.append({ save->nameFilters(), save->defaultSuffix(),
                save->acceptMode() == QFileDialog::AcceptSave,
                !save->testOption(QFileDialog::DontConfirmOverwrite),
                save->testOption(QFileDialog::HideNameFilterDetails),
                save->selectedFiles().value(0),
                save->findChild<QLineEdit *>(u"fileNameEdit"_qs)
                    ? save->findChild<QLineEdit *>(u"fileNameEdit"_qs)->text()
                    : u"<no name box>"_qs });
            QTimer::singleShot(0, save, [this, save] { answer(save); });
        }
    }

    void onBox(QMessageBox *box)
    {
        QStringList buttons;
        for (const QAbstractButton *b : box->buttons())
            buttons << b->text();
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        // Both comparisons ask for ok first: without an OK button and without a default, two null
        // pointers would otherwise compare equal and count as a match.
        boxes.append({ box->windowTitle(), box->text(), box->icon(), buttons,
            ok && box->defaultButton() == ok, ok && box->escapeButton() == ok, box->isModal() });
        // Sent from the event loop, once the box runs its own loop. The key goes to the box and
        // not to a button, so it is the box that decides what Return or Esc means.
        QTimer::singleShot(0, box, [this, box] { QTest::keyClick(box, m_boxKey); });
    }

    void answer(QFileDialog *save)
    {
        auto *name = save->findChild<QLineEdit *>(u"fileNameEdit"_qs);
        // Without a name box there is nothing to type into. Rejecting ends the command at once and
        // spares the test the ten second wait.
        if (!name) {
            save->reject();
            return;
        }
        switch (m_dialog) {
        case Dialog::TypeName:
            // setText replaces an offered name, where typed keys could be added to it.
            name->setText(m_fileName);
            QTest::keyClick(name, Qt::Key_Return);
            break;
        case Dialog::KeepOffered:
            QTest::keyClick(name, Qt::Key_Return);
            break;
        case Dialog::Cancel:
            QTest::keyClick(name, Qt::Key_Escape);
            break;
        }
    }

    Dialog m_dialog;
    QString m_fileName;
    Qt::Key m_boxKey;
    // Declared last, so it is built after the fields its handlers use and destroyed before them.
    ModalWatch m_watch;
};

// Makes a file or folder unwritable while the object lives: by its mode for
// an ordinary user; for root, who may write whatever the mode, by the
// immutable attribute.
class Unwritable
{
public:
    // Whether this worked is told by done(), not by an exception: failures skips its row when
    // neither the mode nor the attribute could be set.
    explicit Unwritable(const QString &path)
        : m_path(path)
        , m_folder(QFileInfo(path).isDir())
    {
        if (geteuid() != 0) {
            // A folder keeps read and execute, so that it can still be entered and listed while no
            // file can be created in it.
            m_done = QFile::setPermissions(
                m_path, m_folder ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner);
            return;
        }
        m_done = setImmutable(true);
    }
    ~Unwritable()
    {
        // Undoes just what the constructor managed to do. The owner gets read and write back, and
        // execute for a folder, whatever the mode was before; init needs that to clear the folder
        // for the next row.
        if (!m_done)
            return;
        if (geteuid() != 0)
            QFile::setPermissions(m_path,
                QFile::ReadOwner | QFile::WriteOwner
                    | (m_folder ? QFile::ExeOwner : QFile::Permissions()));
        else
            setImmutable(false);
    }
    // A copy would lift the protection when it is destroyed, while the first object still counts
    // on it.
    Unwritable(const Unwritable &) = delete;
    Unwritable &operator=(const Unwritable &) = delete;

    bool done() const { return m_done; }

private:
    // Reads the flags first and changes one bit, so the file's other attributes survive. If the
    // read fails, the write is skipped, as ok is already false. The descriptor is closed on either
    // path, and false covers file systems that do not know the attribute.
    bool setImmutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(),
            O_RDONLY | O_NONBLOCK | O_CLOEXEC | (m_folder ? O_DIRECTORY : 0));
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }

    QString m_path;
    bool m_folder;
    bool m_done = false;
};

// A disk that is full beyond a size: while the object lives, writing past
// bytes into any file fails (EFBIG) instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may
        // raise the soft one again without special rights.
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_done = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit goes before the handler. In the other order a write past the limit in between
        // could raise SIGXFSZ with its default action, which ends the process.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool done() const { return m_done; }

private:
    rlimit m_saved {};
    void (*m_handler)(int) = nullptr;
    bool m_done = false;
};

// Includes hidden and system entries, so a temporary file left by an export shows up. The result
// is sorted by name, which lets two listings be compared directly, and a folder that does not
// exist gives an empty list.
QStringList listing(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A file that cannot be opened gives a text of its own, not the empty content of an empty file.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Opening for writing truncates, so nothing of a longer earlier file remains behind the new
// content. A short write counts as a failure.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// Runs on both backends with a new window and the sample catalogue for each data row, unlocked by
// init for all tests but one. A test builds ModalAnswers first, then calls clickExport, which
// returns after the dialogs have been answered and hands back the errors. The file is then read
// back and compared with the grid, so the grid is the reference for content, column order and row
// order alike.
class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void initTestCase_data();
    void init();
    void cleanup();

    void lockedLinkDoesNothing();
    void exportsTheCatalogue_data();
    void exportsTheCatalogue();
    void saveDialog();
    void euroSignReadsBack();
    void followsDraggedColumnsSortAndSearch();
    void keepsTheCurrentRecordAndTheVisibleRows_data();
    void keepsTheCurrentRecordAndTheVisibleRows();
    void endsAPendingEditFirst_data();
    void endsAPendingEditFirst();
    void failures_data();
    void failures();
    void gridWithoutResultSet();

private:
    void unlock();
    // Clicks the export link; the answers see the modal windows meanwhile.
    // Returns the failures that reached the application.
    QStringList clickExport(ModalAnswers &answers);
    void verifyFileShowsTheGrid(const QString &path);
    void verifyConfirmation(const ModalAnswers &answers);
    // Reads the catalogue again (a search with both boxes empty).
    void reread();
    QString file(const QString &name) const { return m_dir.filePath(name); }
    QStringList visibleTitles() const;

    std::unique_ptr<WindowFixture> m_f;
    // Shared by all tests of the run and emptied by init, so a test can compare the full listing
    // with the files it expects.
    QTemporaryDir m_dir;
};

void TestExport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QLocale::setDefault(QLocale(u"zh_CN"_qs));
    WindowFont::installSubstitutes();
}

void TestExport::initTestCase_data()
{
    TestSupport::addBackendColumn();
    TestSupport::addBackendRows();
}

void TestExport::init()
{
    QFETCH_GLOBAL(QString, backend);
    // Errors from before this row are dropped, because clickExport returns whatever is waiting at
    // that moment.
    CatchingApplication::takeErrors();
    // Files and folders of the row before, such as the folder "locked" of a failure test, would
    // spoil the listings.
    for (const QString &name : listing(m_dir.path()))
        QVERIFY(QFileInfo(file(name)).isDir() ? QDir(file(name)).removeRecursively()
                                              : QFile::remove(file(name)));

    m_f = std::make_unique<WindowFixture>(TestSupport::backendNamed(backend));
    TestSupport::recreateCatalogue(m_f->backend);
    TestSupport::loadSampleCatalogue(m_f->backend);
    // The password is written to the settings file before create() builds the window that will ask
    // for it.
    Settings(TestSupport::writeSettings(m_f->settingsFolder(), m_f->backend))
        .setUnlockPassword(unlockPassword);
    m_f->create();
    QCOMPARE(m_f->failures, QStringList());
    // Other tests build on this number: 69 entries or 70 after an insert, 70 rows in the file with
    // the titles, and new entries counted from 70 in the failure with too many entries.
    QCOMPARE(m_f->resultSet()->recordCount(), 69);
    if (QTest::currentTestFunction() != QByteArray("lockedLinkDoesNothing"))
        unlock();
}

void TestExport::cleanup()
{
    m_f.reset();
    // Errors a test expects have been taken by then, so whatever is left here was raised unnoticed
    // or came from closing the window.
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());
}

void TestExport::unlock()
{
    // The argument has no effect here: the command opens the unlock dialog and no save dialog, and
    // ModalAnswers types the password in any case.
    ModalAnswers answers(ModalAnswers::Dialog::Cancel);
    m_f->child<QAction>("N2")->trigger();
    QCOMPARE(answers.unlockDialogs, 1);
    QVERIFY(!answers.timedOut());
    QVERIFY(m_f->child("LbExport")->isEnabled());
}

// The command runs inside the release event, with the save dialog and the box in nested event
// loops. When the second sendMouse returns, the answers are complete and the errors can be taken.
QStringList TestExport::clickExport(ModalAnswers &answers)
{
    // Sent directly: a failure leaves the release unaccepted, which QTest would warn about.
    QWidget *link = m_f->child("LbExport");
    const QPoint centre = link->rect().center();
    sendMouse(link, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, centre);
    sendMouse(link, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, centre);
    if (answers.timedOut())
        qWarning("a modal window was still open after ten seconds");
    return CatchingApplication::takeErrors();
}

// Needed after a test has changed the table directly, because the window keeps showing the rows it
// read before.
void TestExport::reread()
{
    m_f->nameBox()->clear();
    m_f->numberBox()->clear();
    QWidget *button = m_f->searchButton();
    const QPoint centre = button->rect().center();
    sendMouse(button, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, centre);
    sendMouse(button, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, centre);
}

// Reads the text the grid gives for each line on the screen, starting at the top position, so a
// scrolled view and changed content both show up in a comparison.
QStringList TestExport::visibleTitles() const
{
    QStringList titles;
    DBGridEh *grid = m_f->grid();
    for (int line = 0; line < grid->visibleRowCount(); ++line)
        titles << grid->cellParams(grid->topPosition() + line, m_f->column(u"title"_qs)).text;
    return titles;
}

// Every cell of the file against the grid: the titles in row 0, then one row
// per record in the result set's order, each cell with the type and the text
// that the grid shows.
void TestExport::verifyFileShowsTheGrid(const QString &path)
{
    const XlsReadBack::Sheet sheet = XlsReadBack::read(path);
    QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
    DBGridEh *grid = m_f->grid();
    const ResultSet *rs = m_f->resultSet();
    // The visible columns in their present order, so a dragged column is expected at its new place
    // in the file.
    const QList<ColumnEh *> columns = grid->visibleColumns();
    QCOMPARE(sheet.columns, columns.size());
    QCOMPARE(sheet.rows, 1 + rs->recordCount());

    // Each cell becomes one string with its place, type and text, so a mismatch names the cell: Id
    // 1 of the first entry is "1,0 number 1". Since whole lists are compared, missing, extra and
    // misplaced cells fail as well.
    QStringList expected;
    for (int row = 0; row < sheet.rows; ++row) {
        for (int c = 0; c < columns.size(); ++c) {
            ColumnEh *column = columns[c];
            const QString at = u"%1,%2 "_qs.arg(row).arg(c);
            if (row == 0) {
                expected << at + u"text "_qs + column->title;
                continue;
            }
            // Row 0 of the file holds the titles, so file row 1 is position 0 of the result set.
            const int position = row - 1;
            const Field *field = grid->fieldOf(column);
            const QString shown = grid->cellParams(position, column).text;
            // The null test has to come before the type test: an empty integer is a blank cell and
            // not a number. Whatever is neither null nor an integer, dates included, is expected
            // as the text the grid shows.
            if (!field || field->isNull(position))
                expected << at + u"blank xf23"_qs;
            else if (isIntegerType(field->dataType()))
                expected << at + u"number "_qs + shown;
            else
                expected << at + u"text "_qs + shown;
        }
    }
    QStringList actual;
    for (const XlsReadBack::Cell &cell : sheet.cells) {
        const QString at = u"%1,%2 "_qs.arg(cell.row).arg(cell.column);
        // A blank cell has no text to compare, so its format index is compared instead; the
        // expected side asks for 23.
        actual << (cell.type == u"blank" ? at + u"blank xf"_qs + QString::number(cell.xf)
                                         : at + cell.type + u' ' + cell.text);
    }
    QCOMPARE(actual, expected);
}

// OK is the only button and serves as default and as escape button, which is why either key in
// exportsTheCatalogue closes the box. No modal window may be left once the command has returned.
void TestExport::verifyConfirmation(const ModalAnswers &answers)
{
    QCOMPARE(answers.boxes.size(), 1);
    const ModalAnswers::BoxSeen &box = answers.boxes.first();
    QCOMPARE(box.caption, u"Torvenna安评数据库"_qs);
    QCOMPARE(box.text, u"文件已导出。"_qs);
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QStringList { u"OK"_qs });
    QVERIFY(box.okIsDefault);
    QVERIFY(box.okIsEscape);
    QVERIFY(box.modal);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// --- A successful export ---

void TestExport::lockedLinkDoesNothing()
{
    QWidget *link = m_f->child("LbExport");
    QVERIFY(!link->isEnabled());
    // Without a focus policy the link cannot be reached by the Tab key either.
    QCOMPARE(link->focusPolicy(), Qt::NoFocus);
    // The answers are ready with a usable file name. If the dialog did open, it would be recorded
    // and the export would leave a file in the listing.
    ModalAnswers answers(ModalAnswers::Dialog::TypeName, file(u"catalogue.xls"_qs));
    QCOMPARE(clickExport(answers), QStringList());
    QVERIFY(answers.dialogs.isEmpty());
    QVERIFY(answers.boxes.isEmpty());
    QCOMPARE(listing(m_dir.path()), QStringList());
}

void TestExport::exportsTheCatalogue_data()
{
    QTest::addColumn<Qt::Key>("boxKey");
    QTest::newRow("Enter closes the confirmation") << Qt::Key_Return;
    QTest::newRow("Esc closes the confirmation") << Qt::Key_Escape;
}

void TestExport::exportsTheCatalogue()
{
    QFETCH(Qt::Key, boxKey);
    const QString path = file(u"catalogue.xls"_qs);
    ModalAnswers answers(ModalAnswers::Dialog::TypeName, path, boxKey);
    QCOMPARE(clickExport(answers), QStringList());
    QCOMPARE(answers.dialogs.size(), 1);
    verifyConfirmation(answers);
    QCOMPARE(listing(m_dir.path()), QStringList { u"catalogue.xls"_qs });
    verifyFileShowsTheGrid(path);

    // The framing and the first entry byte for byte: BOF, the title 序号, the
    // first entry's Id 1 and its empty 失效日期, EOF at the very end.
    const QByteArray data = contentOf(path);
    QCOMPARE(data.left(12).toHex(' '), QByteArray("09 08 08 00 00 00 10 00 00 00 00 00"));
    // The first record takes 12 bytes, so the first title starts at offset 12. Its last four
    // bytes, d0 f2 ba c5, are 序号 in code page 936, two bytes for each character.
    QCOMPARE(
        data.mid(12, 16).toHex(' '), QByteArray("04 02 0c 00 00 00 00 00 00 00 04 00 d0 f2 ba c5"));
    const QList<BiffRecords::Record> records = BiffRecords::split(data);
    // One record at the start, one at the end, and between them 12 columns for 70 rows, the titles
    // and 69 entries: 842 in all.
    QCOMPARE(records.size(), 1 + 12 * 70 + 1);
    QCOMPARE(BiffRecords::cellAt(records, 1, 0).toHex(' '),
        QByteArray("7e 02 0a 00 01 00 00 00 00 00 06 00 00 00"));
    // The record ends in 17 00, low byte first, which is 23: the format that
    // verifyFileShowsTheGrid expects of a blank cell.
    QCOMPARE(
        BiffRecords::cellAt(records, 1, 8).toHex(' '), QByteArray("01 02 06 00 01 00 08 00 17 00"));
    // Taken from the very end of the data, so any byte written after the closing record fails
    // here.
    QCOMPARE(data.right(4).toHex(' '), QByteArray("0a 00 00 00"));
}

// The four blocks share one window and depend on their order: each later dialog has to offer the
// file name that an earlier one left behind.
void TestExport::saveDialog()
{
    const QString report = file(u"report.xls"_qs);
    {
        // The first dialog: one file type, save mode, no question before
        // replacing, nothing filled in; a name without suffix gets ".xls".
        ModalAnswers answers(ModalAnswers::Dialog::TypeName, file(u"report"_qs));
        QCOMPARE(clickExport(answers), QStringList());
        QCOMPARE(answers.dialogs.size(), 1);
        const ModalAnswers::DialogSeen &seen = answers.dialogs.first();
        QCOMPARE(seen.nameFilters, QStringList { u"excel文件 (*.xls)"_qs });
        QVERIFY(seen.hidesPatterns);
        QCOMPARE(seen.defaultSuffix, u"xls"_qs);
        QVERIFY(seen.saves);
        QVERIFY(!seen.confirmsOverwrite);
        QCOMPARE(seen.nameBox, QString());
        verifyConfirmation(answers);
        QCOMPARE(listing(m_dir.path()), QStringList { u"report.xls"_qs });
        verifyFileShowsTheGrid(report);
    }
    {
        // The next one offers that file; taking it replaces the file without a question.
        QVERIFY(writeFile(report, earlierContent));
        ModalAnswers answers(ModalAnswers::Dialog::KeepOffered);
        QCOMPARE(clickExport(answers), QStringList());
        QCOMPARE(answers.dialogs.size(), 1);
        QCOMPARE(answers.dialogs.first().offered, report);
        QCOMPARE(answers.dialogs.first().nameBox, u"report.xls"_qs);
        verifyConfirmation(answers);
        verifyFileShowsTheGrid(report);
    }
    {
        // A cancelled dialog touches nothing and keeps the name for the next one.
        QVERIFY(writeFile(report, earlierContent));
        ModalAnswers answers(ModalAnswers::Dialog::Cancel);
        QCOMPARE(clickExport(answers), QStringList());
        QCOMPARE(answers.dialogs.size(), 1);
        QCOMPARE(answers.dialogs.first().offered, report);
        QVERIFY(answers.boxes.isEmpty());
        QCOMPARE(contentOf(report), earlierContent);
    }
    {
        // A name with a suffix of its own keeps it.
        const QString other = file(u"目录.2024"_qs);
        ModalAnswers answers(ModalAnswers::Dialog::TypeName, other);
        QCOMPARE(clickExport(answers), QStringList());
        QCOMPARE(answers.dialogs.size(), 1);
        // The name offered is still the one exported before the cancelled dialog. The listing
        // below then shows that the second export was written beside the first and got no ".xls"
        // added.
        QCOMPARE(answers.dialogs.first().offered, report);
        verifyConfirmation(answers);
        QCOMPARE(listing(m_dir.path()), (QStringList { u"report.xls"_qs, u"目录.2024"_qs }));
        verifyFileShowsTheGrid(other);
    }
}

void TestExport::euroSignReadsBack()
{
    // Code page 936 writes "€" as 0x80, which is also a second byte of other
    // characters (亐 is 81 80).
    TestSupport::exec(
        m_f->backend, u"UPDATE law_regulations SET publish_No = '收费 €5 亐' WHERE Id = 3"_qs);
    reread();
    const QString path = file(u"euro.xls"_qs);
    ModalAnswers answers(ModalAnswers::Dialog::TypeName, path);
    QCOMPARE(clickExport(answers), QStringList());
    // The literal is split because a hex escape runs on over hex digits: "\x80" directly followed
    // by 5 would be read as one longer escape. The bytes are 收费, a space, 80 for the euro sign,
    // the 5, a space and 81 80.
    QVERIFY(contentOf(path).contains(QByteArray("\xca\xd5\xb7\xd1 \x80"
                                                "5 \x81\x80")));
    verifyFileShowsTheGrid(path);
}

void TestExport::followsDraggedColumnsSortAndSearch()
{
    // The right button drags the sortable 序号 title behind the name's.
    DBGridEh *grid = m_f->grid();
    QHeaderView *titles = grid->titleRow();
    const int y = titles->height() / 2;
    const QPoint from(titles->sectionViewportPosition(0) + titles->sectionSize(0) / 2, y);
    // The drop point lies three pixels inside the right edge of the second title, well past its
    // middle, so that the dragged title lands behind it and not in front.
    const QPoint to(titles->sectionViewportPosition(1) + titles->sectionSize(1) - 3, y);
    drag(titles->viewport(), Qt::RightButton, from, to);
    QCOMPARE(grid->visibleColumns().at(0)->fieldName, u"title"_qs);
    QCOMPARE(grid->visibleColumns().at(1)->fieldName, u"Id"_qs);

    WindowFixture::typeText(m_f->nameBox(), u"安全"_qs);
    QTest::mouseClick(m_f->searchButton(), Qt::LeftButton);
    const int found = m_f->resultSet()->recordCount();
    // The bounds make sure that the search left something out and still found enough entries for a
    // sort order to matter.
    QVERIFY2(found > 3 && found < 69, qPrintable(QString::number(found)));
    m_f->resultSet()->setSort(u"[Date_publish] DESC"_qs);

    const QString path = file(u"found.xls"_qs);
    ModalAnswers answers(ModalAnswers::Dialog::TypeName, path);
    QCOMPARE(clickExport(answers), QStringList());
    verifyConfirmation(answers);
    verifyFileShowsTheGrid(path);
    const XlsReadBack::Sheet sheet = XlsReadBack::read(path);
    QCOMPARE(sheet.rows, 1 + found);
    QCOMPARE(sheet.cells.at(0).text, u"法律、法规、技术标准名称"_qs);
    QCOMPARE(sheet.cells.at(1).text, u"序号"_qs);
    // With 12 columns the first cell of file row n is cell n * 12, so row 1 starts at cell 12.
    // That column now holds the name, since the drag moved 序号 behind it.
    for (int row = 1; row <= found; ++row)
        QVERIFY(sheet.cells.at(row * 12).text.contains(u"安全"));
}

void TestExport::keepsTheCurrentRecordAndTheVisibleRows_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::newRow("first entry") << QList<int> { Qt::Key_Home };
    // Two pages down and three lines up leave the current entry away from the edge of the page. A
    // grid that merely scrolled the current entry back into view could then show other lines than
    // before.
    QTest::newRow("inside a scrolled page")
        << QList<int> { Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up };
    QTest::newRow("last entry") << QList<int> { Qt::Key_End, Qt::Key_Up };
}

void TestExport::keepsTheCurrentRecordAndTheVisibleRows()
{
    QFETCH(QList<int>, keys);
    DBGridEh *grid = m_f->grid();
    grid->setFocus();
    for (const int key : keys)
        QTest::keyClick(grid->view(), Qt::Key(key));
    // All of this is read after the keys and before the export, and compared again at the end: the
    // top line, the current entry, the visible titles and the panel.
    const int top = grid->topPosition();
    const int current = m_f->resultSet()->currentPosition();
    const QStringList shown = visibleTitles();
    const QString panel = m_f->edit("DBEdit1")->text();
    QVERIFY(shown.size() > 10);
    // The spies start after the keys, so they count nothing but what the export itself sends.
    QSignalSpy moves(m_f->dataSource(), &DataSource::currentChanged);
    QSignalSpy resets(m_f->dataSource(), &DataSource::rowsReset);
    QSignalSpy rowChanges(m_f->dataSource(), &DataSource::rowsChanged);

    const QString path = file(u"catalogue.xls"_qs);
    ModalAnswers answers(ModalAnswers::Dialog::TypeName, path);
    QCOMPARE(clickExport(answers), QStringList());
    verifyConfirmation(answers);

    // The views did not follow the walk through 69 entries: one move at the end.
    QCOMPARE(moves.size(), 1);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(rowChanges.size(), 0);
    // The export has to switch the views on again, otherwise they would stop following the result
    // set from here on.
    QVERIFY(!m_f->resultSet()->controlsDisabled());
    QCOMPARE(m_f->resultSet()->currentPosition(), current);
    QCOMPARE(grid->topPosition(), top);
    QCOMPARE(visibleTitles(), shown);
    QCOMPARE(grid->currentLine(), current - top);
    QCOMPARE(m_f->edit("DBEdit1")->text(), panel);
    verifyFileShowsTheGrid(path);
}

void TestExport::endsAPendingEditFirst_data()
{
    QTest::addColumn<QString>("pending");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("currentTitle");

    QTest::newRow("a changed entry is posted") << "change" << 69 << "中华人民共和国消防法（修订）";
    QTest::newRow("an unchanged edit is cancelled") << "edit" << 69 << "中华人民共和国消防法";
    QTest::newRow("an untouched new entry is dropped") << "insert" << 69 << "中华人民共和国消防法";
    QTest::newRow("a new entry with a name is posted") << "insert and name" << 70 << "新条目";
}

void TestExport::endsAPendingEditFirst()
{
    QFETCH(QString, pending);
    QFETCH(int, entries);
    QFETCH(QString, currentTitle);

    ResultSet *rs = m_f->resultSet();
    // Puts the test on the second entry, so that its return after a cancelled or dropped edit
    // cannot be confused with a jump to the first.
    rs->setRecNo(2);
    QCOMPARE(m_f->edit("DBEdit1")->text(), u"中华人民共和国消防法"_qs);
    auto *nav = m_f->child<DBNavigator>("DBNavigator1");
    DBEdit *title = m_f->edit("DBEdit1");
    if (pending == u"change") {
        QTest::mouseClick(title, Qt::LeftButton);
        QTest::keyClick(title, Qt::Key_End);
        WindowFixture::typeText(title, u"（修订）"_qs);
        QCOMPARE(rs->state(), State::Edit);
    } else if (pending == u"edit") {
        QTest::mouseClick(nav->button(DBNavigator::Button::Edit), Qt::LeftButton);
        QCOMPARE(rs->state(), State::Edit);
    } else {
        QTest::mouseClick(nav->button(DBNavigator::Button::Insert), Qt::LeftButton);
        QCOMPARE(rs->state(), State::Insert);
        if (pending == u"insert and name") {
            QTest::mouseClick(title, Qt::LeftButton);
            WindowFixture::typeText(title, u"新条目"_qs);
        }
    }

    const QString path = file(u"catalogue.xls"_qs);
    ModalAnswers answers(ModalAnswers::Dialog::TypeName, path);
    QCOMPARE(clickExport(answers), QStringList());
    verifyConfirmation(answers);
    // The dialog and the file say nothing about the edit, so it is checked three ways: the state
    // is Browse again, the window has the expected number of entries, and the table holds the same
    // number with the current title exactly once.
    QCOMPARE(rs->state(), State::Browse);
    QCOMPARE(rs->recordCount(), entries);
    QCOMPARE(m_f->edit("DBEdit1")->text(), currentTitle);
    QCOMPARE(TestSupport::query(m_f->backend, u"SELECT count(*) FROM law_regulations"_qs)
                 .value(0)
                 .value(0),
        QString::number(entries));
    QCOMPARE(TestSupport::query(m_f->backend,
                 u"SELECT count(*) FROM law_regulations WHERE title = '%1'"_qs.arg(currentTitle))
                 .value(0)
                 .value(0),
        u"1"_qs);
    // The file holds what was posted.
    verifyFileShowsTheGrid(path);
    const XlsReadBack::Sheet sheet = XlsReadBack::read(path);
    // Skips the row of titles and the rows before the current one, then takes the second column.
    // For the second entry, at position 1, this is cell 12 * 2 + 1 = 25.
    QCOMPARE(sheet.cells.at(12 * (1 + rs->currentPosition()) + 1).text, currentTitle);
}

// --- Failures: the message, no confirmation, the earlier file unchanged ---

void TestExport::failures_data()
{
    // The text selects a branch in failures(), so it has to be spelled the same in both places.
    QTest::addColumn<QString>("failure");
    QTest::newRow("cancelled dialog") << "cancel";
    QTest::newRow("missing folder") << "missing folder";
    QTest::newRow("existing file not writable") << "unwritable file";
    QTest::newRow("folder not writable") << "unwritable folder";
    QTest::newRow("closed result set") << "closed";
    QTest::newRow("refused pending post") << "refused post";
    QTest::newRow("full disk") << "full disk";
    QTest::newRow("more entries than a sheet has rows") << "too many entries";
    QTest::newRow("text too long for one cell") << "text too long";
}

// Each branch prepares one failure and sets what differs: the target, the expected message, the
// answer to the dialog and whether a dialog appears. The export and the checks after it are
// shared. An empty message means that no error is expected, as for the cancelled dialog.
void TestExport::failures()
{
    QFETCH(QString, failure);
    ResultSet *rs = m_f->resultSet();
    const QString earlier = file(u"catalogue.xls"_qs);
    QVERIFY(writeFile(earlier, earlierContent));
    QString target = earlier;
    QString expected;
    ModalAnswers::Dialog answer = ModalAnswers::Dialog::TypeName;
    // The dialog comes first in nearly all cases, even for a closed result set or a refused post.
    // Only the number of entries is refused before a file name is asked for.
    bool dialogShown = true;
    std::unique_ptr<Unwritable> locked;
    std::unique_ptr<FileSizeLimit> fullDisk;

    if (failure == u"cancel") {
        answer = ModalAnswers::Dialog::Cancel;
    } else if (failure == u"missing folder") {
        target = file(u"no such folder/catalogue.xls"_qs);
        expected = u"Cannot create file "_qs + target;
    } else if (failure == u"unwritable file") {
        locked = std::make_unique<Unwritable>(earlier);
        expected = u"Cannot create file "_qs + target;
    } else if (failure == u"unwritable folder") {
        // The folder is created first and locked after that. The target inside it does not exist
        // yet, so the failure comes from the folder and not from a file.
        QVERIFY(QDir(m_dir.path()).mkdir(u"locked"_qs));
        target = file(u"locked/catalogue.xls"_qs);
        locked = std::make_unique<Unwritable>(file(u"locked"_qs));
        expected = u"Cannot create file "_qs + target;
    } else if (failure == u"closed") {
        // A search that fails leaves the result set closed.
        TestSupport::exec(m_f->backend, u"DROP TABLE law_regulations"_qs);
        reread();
        // Takes the error of the failed search here, so that the list from clickExport holds just
        // the export's own message.
        QCOMPARE(CatchingApplication::takeErrors().size(), 1);
        QVERIFY(!rs->isActive());
        expected = u"ADOQuery1: Cannot perform this operation on a closed dataset"_qs;
    } else if (failure == u"refused post") {
        // The text is no date, so the export cannot post the entry it has to end first. The
        // message expected is the one for the date, not one about the file.
        DBEdit *date = m_f->edit("DBEdit4");
        QTest::mouseClick(date, Qt::LeftButton);
        date->selectAll();
        WindowFixture::typeText(date, u"明天"_qs);
        QCOMPARE(rs->state(), State::Edit);
        expected = Messages::invalidDate(u"明天"_qs);
    } else if (failure == u"full disk") {
        // The limit applies to any file this process writes, so it is set as the last step before
        // the export. The full catalogue needs more than these 8192 bytes.
        fullDisk = std::make_unique<FileSizeLimit>(8192);
        QVERIFY(fullDisk->done());
        expected = u"Stream write error"_qs;
    } else if (failure == u"too many entries") {
        // Adds entries 70 to 65536 to the 69 of the sample. That makes 65536, one more than the
        // 65535 that fit below the row of titles. The two backends generate the series with
        // different statements.
        TestSupport::exec(m_f->backend,
            m_f->backend.isPostgres
                ? u"INSERT INTO law_regulations (title) SELECT 'entry ' || i "
                  "FROM generate_series(70, 65536) AS i"_qs
                : u"INSERT INTO law_regulations (title) WITH RECURSIVE n(i) AS (SELECT 70 "
                  "UNION ALL SELECT i + 1 FROM n WHERE i < 65536) SELECT 'entry ' || i FROM n"_qs);
        reread();
        QCOMPARE(rs->recordCount(), 65536);
        dialogShown = false;
        expected = ExportMessages::tooManyRows(65536, 65535);
    } else if (failure == u"text too long") {
        // On PostgreSQL the column is widened first so that it can take the long text; the other
        // backend stores it as it is.
        if (m_f->backend.isPostgres)
            TestSupport::exec(
                m_f->backend, u"ALTER TABLE law_regulations ALTER COLUMN publish_No TYPE text"_qs);
        // 安 takes two bytes in code page 936, so 32764 of them make 65528 bytes, one more than the
        // 65527 allowed. One character less would give 65526 and fit.
        TestSupport::exec(m_f->backend,
            u"UPDATE law_regulations SET publish_No = '%1' WHERE Id = 2"_qs.arg(
                QString(32764, u'安')));
        reread();
        expected = ExportMessages::textTooLong(u"2"_qs, u"发文号或标准编号、修订情况"_qs, 65527);
    }
    // Skips the row where the protection could not be set up, since the export would then succeed
    // and prove nothing.
    if (locked && !locked->done())
        QSKIP("cannot make a file unwritable here");

    // Listed after the setup, so that any difference found later comes from the export, a
    // half-written or temporary file included.
    const QStringList before = listing(m_dir.path());
    const QStringList lockedBefore = listing(file(u"locked"_qs));
    const int current = rs->currentPosition();
    const int top = m_f->grid()->topPosition();
    ModalAnswers answers(answer, target);
    const QStringList errors = clickExport(answers);
    // Both are released before the checks. The size limit would otherwise also hold for whatever
    // the test run itself writes, such as a log file.
    fullDisk.reset();
    locked.reset();

    QCOMPARE(errors, expected.isEmpty() ? QStringList() : QStringList { expected });
    QCOMPARE(answers.dialogs.size(), dialogShown ? 1 : 0);
    QVERIFY(answers.boxes.isEmpty());
    QCOMPARE(contentOf(earlier), earlierContent);
    QCOMPARE(listing(m_dir.path()), before);
    QCOMPARE(listing(file(u"locked"_qs)), lockedBefore);
    QVERIFY(!rs->controlsDisabled());
    // A closed result set has no position to compare, so that row ends with the checks above.
    if (rs->isActive()) {
        QCOMPARE(rs->currentPosition(), current);
        QCOMPARE(m_f->grid()->topPosition(), top);
    }
    if (failure == u"refused post") {
        // The entry stays in edit with what was typed.
        QCOMPARE(rs->state(), State::Edit);
        QCOMPARE(m_f->edit("DBEdit4")->text(), u"明天"_qs);
        // Drops the entry with the bad date, so that cleanup closes the window with no edit
        // pending and finds no error.
        rs->cancel();
    }
}

TORVENNA_TEST_MAIN(TestExport)
void TestExport::gridWithoutResultSet()
{
    // A grid of its own with one titled column and no data source. The export is called directly,
    // without the link or a dialog, so the exception arrives here and not at the application.
    DBGridEh unbound;
    unbound.addColumn()->title = u"序号"_qs;
    const QString path = file(u"unbound.xls"_qs);
    try {
        GridExport::toFile(unbound, path);
        QFAIL("a grid without a result set was exported");
    } catch (const ExportError &error) {
        QCOMPARE(error.message(), ExportMessages::noResultSet());
    }
    // The refusal has to come before the file is created, so not even an empty one may be left.
    QVERIFY(!QFile::exists(path));
}

#include "tst_export.moc"
