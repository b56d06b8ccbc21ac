#include "laws.h"

#include "bevelpanel.h"
#include "cataloguecolumns.h"
#include "cataloguequery.h"
#include "clientarea.h"
#include "data/connection.h"
#include "data/datasource.h"
#include "data/field.h"
#include "data/resultset.h"
#include "dbwidgets/dbcheckbox.h"
#include "dbwidgets/dbcombobox.h"
#include "dbwidgets/dbedit.h"
#include "dbwidgets/dbgrideh.h"
#include "dbwidgets/dbnavigator.h"
#include "documentopener.h"
#include "export/exportmessages.h"
#include "export/xlsexport.h"
#include "gridexport.h"
#include "linklabel.h"
#include "passwordquery/passwordquery.h"
#include "savedialog.h"
#include "ui/activationkeeper.h"
#include "ui/applicationtitle.h"
#include "ui/busycursor.h"
#include "ui/captionfit.h"
#include "ui/guarded.h"
#include "ui/messagebox.h"
#include "windowfont.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <array>
#include <type_traits>
#include <utility>
#include <variant>

namespace {

// The window is laid out for 96 dots per inch.
constexpr double designDpi = 96.0;

const QString caption = QStringLiteral("Torvenna安全评价法律、法规、标准目录--V1.1.0.0");

// Outer window size at 96 dpi; the client area below the menu bar is 1370 x 668.
constexpr QSize outerSize(1386, 727);
constexpr QSize clientSize(1370, 668);
// The right and bottom edges of the detail panel: below this the content scrolls.
constexpr QSize contentMinimum(1345, 633);
// The grid keeps these distances to the client area's edges.
constexpr QMargins gridDistances(32, 64, 36, 227);

constexpr int fontHeight = 15;
constexpr int exportFontHeight = 16;

struct PanelLabel
{
    const char *name;
    const char16_t *text;
    int left;
    int top;
};

// The detail panel's labels, at their places relative to the panel.
const std::array<PanelLabel, 9> panelLabels { {
    { "Label3", u"法律法规、部门规章、标准名称", 15, 30 },
    { "Label4", u"发文号及修订情况、标准编号", 15, 62 },
    { "Label6", u"最新发布日期", 46, 98 },
    { "Label7", u"最新施行日期", 302, 93 },
    { "Label8", u"发布部门", 942, 21 },
    { "Label9", u"查阅网址", 607, 94 },
    { "Label10", u"失效日期", 607, 128 },
    { "Label11", u"类型1", 87, 128 },
    { "Label12", u"类型2", 351, 128 },
} };

const QStringList type1Items { QStringLiteral("法律"), QStringLiteral("行政法规"),
    QStringLiteral("部门规章"), QStringLiteral("标准") };
const QStringList type2Items { QStringLiteral("-----"), QStringLiteral("主席令"),
    QStringLiteral("国务院令"), QStringLiteral("部令"), QStringLiteral("国家标准"),
    QStringLiteral("行业标准"), QStringLiteral("地方标准"), QStringLiteral("地方律法"),
    QStringLiteral("地方规章"), QStringLiteral("通知文件"), QStringLiteral("其他") };

// The confirmation of a finished export, centred on the screen.
void showExportedBox()
{
    const ActivationKeeper keeper;
    PlainMessageBox box(
        QMessageBox::NoIcon, applicationTitle(), ExportMessages::exported(), QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    fitCaption(box);
    box.exec();
}

} // namespace

TFormMain::TFormMain(ExceptionHandler handleException, QWidget *parent,
    const QString &driverManager, ReadingProgress startupProgress)
    : QMainWindow(parent)
    , m_handleException(std::move(handleException))
    , m_startupProgress(std::move(startupProgress))
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_scale = screen->logicalDotsPerInch() / designDpi;

    createComponents(driverManager);
    connectDatabase();
    try {
        FormCreate();
    } catch (...) {
        m_handleException(std::current_exception());
    }
}

TFormMain::~TFormMain()
{
    qApp->removeEventFilter(this);
    // A change still being edited or inserted is dropped, never written.
    ADOQuery1->close();
    ADOConnection1->close();
    // The views go before the data they show.
    delete takeCentralWidget();
    delete DataSource1;
    delete ADOQuery1;
    delete ADOConnection1;
}

void TFormMain::FormCreate()
{
    const BusyCursor busy;
    // Only this opening tells its progress: the start-up window shows it.
    QMetaObject::Connection progress;
    if (m_startupProgress)
        progress = connect(ADOQuery1, &ResultSet::readingProgress, this, m_startupProgress);
    const auto startupOnly = qScopeGuard([&] { disconnect(progress); });
    ADOQuery1->open();
}

void TFormMain::setDocumentOpener(std::unique_ptr<DocumentOpener> opener)
{
    m_documentOpener = std::move(opener);
}

void TFormMain::Button1Click()
{
    const BusyCursor busy;
    // Any text counts, blanks too; the name box wins over the number box.
    CatalogueQuery query;
    if (!EditLaws->text().isEmpty())
        query = { CatalogueQuery::Form::TitleSearch, EditLaws->text() };
    else if (!EditNo->text().isEmpty())
        query = { CatalogueQuery::Form::NumberSearch, EditNo->text() };
    query.applyTo(*ADOQuery1);
    ADOQuery1->open();
}

void TFormMain::EditLawsKeyPress(QObject *, QChar key)
{
    if (key == QChar(u'\r'))
        Button1->click();
}

void TFormMain::DBGridEh1CellClick(ColumnEh *column)
{
    // The column's field as the result set names it; only "url" exactly opens.
    const Field *bound = ADOQuery1->findField(column->fieldName);
    if (!bound || bound->fieldName() != u"url")
        return;
    const Field *url = ADOQuery1->fieldByName(QStringLiteral("url"));
    if (url->isNull() || url->asString().isEmpty())
        return;
    m_documentOpener->open(url->asString());
}

void TFormMain::DBGridEh1Columns6GetCellParams(ColumnEh *, bool, ColCellParamsEh &params)
{
    if (params.checkboxState != CheckboxState::Checked)
        params.background = QColor(255, 0, 0);
}

void TFormMain::N2Click()
{
    if (!TPasswordDlg::ask(m_settings, this))
        return;
    LbExport->setEnabled(true);
    DBNavigator1->show();
    DataSource1->setAutoEdit(true);
    for (DBEdit *edit : { DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6, DBEdit7 })
        edit->setReadOnly(false);
    DBComboBox1->setReadOnly(false);
    DBComboBox2->setReadOnly(false);
}

void TFormMain::LbExportClick()
{
    // More entries than a worksheet holds are refused before a file name is asked for.
    XlsExport::checkRowCount(ADOQuery1->recordCount());
    if (!SaveDialog1->execute())
        return;
    GridExport::toFile(*DBGridEh1, SaveDialog1->fileName());
    showExportedBox();
}

void TFormMain::createComponents(const QString &driverManager)
{
    setObjectName(QStringLiteral("FormMain"));
    m_documentOpener = std::make_unique<DesktopDocumentOpener>();

    ADOConnection1 = new DatabaseConnection(m_settings, this, driverManager);
    ADOConnection1->setObjectName(QStringLiteral("ADOConnection1"));
    ADOQuery1 = new ResultSet(*ADOConnection1, this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    CatalogueQuery().applyTo(*ADOQuery1);
    DataSource1 = new DataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->setResultSet(ADOQuery1);
    DataSource1->setAutoEdit(false);

    setWindowTitle(caption);
    setFont(WindowFont::song(scaled(fontHeight)));

    // The client area scrolls when it is smaller than the controls that keep their place.
    m_clientArea = new ClientArea;
    m_client = m_clientArea->content();
    m_client->setMinimumSize(scaled(contentMinimum.width()), scaled(contentMinimum.height()));
    setCentralWidget(m_clientArea);
    m_client->resize(scaled(clientSize.width()), scaled(clientSize.height()));

    createGrid();
    createSearchRow();
    createPanel();
    createMenu();
    arrangeTabOrder();

    // No hints anywhere in the window; the two search boxes' typed characters
    // reach their one handler here too (a filter on the boxes as well would
    // hand every key to it twice).
    qApp->installEventFilter(this);

    sizeAndCentre();
}

void TFormMain::createSearchRow()
{
    Label1 = new QLabel(QStringLiteral("法律法规标准名称"), m_client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(scaled(32, 29, 120, 15));

    EditLaws = new QLineEdit(m_client);
    EditLaws->setObjectName(QStringLiteral("EditLaws"));
    EditLaws->setGeometry(scaled(176, 25, 193, 23));

    Label2 = new QLabel(QStringLiteral("文号或标准号"), m_client);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(scaled(408, 29, 90, 15));

    EditNo = new QLineEdit(m_client);
    EditNo->setObjectName(QStringLiteral("EditNo"));
    EditNo->setGeometry(scaled(512, 25, 121, 23));

    Button1 = new QPushButton(QStringLiteral("查找"), m_client);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(scaled(656, 24, 75, 25));
    // Enter on the focused button clicks it, as Space does; a main window has no default button.
    Button1->setAutoDefault(true);
    connect(Button1, &QPushButton::clicked, this, guarded(this, &TFormMain::Button1Click));
    // Shown by edit mode.
    DBNavigator1 = new DBNavigator(m_client);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setGeometry(scaled(776, 16, 360, 41));
    DBNavigator1->setDataSource(DataSource1);
    DBNavigator1->hide();

    LbExport = new LinkLabel(QStringLiteral("导出EXCEL表格"), m_client);
    LbExport->setObjectName(QStringLiteral("LbExport"));
    QFont exportFont = WindowFont::song(scaled(exportFontHeight));
    exportFont.setUnderline(true);
    LbExport->setFont(exportFont);
    LbExport->setGeometry(scaled(1192, 24, 104, 16));
    LbExport->setEnabled(false);
    connect(LbExport, &LinkLabel::clicked, this, guarded(this, &TFormMain::LbExportClick));

    SaveDialog1 = new SaveDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setFilter(QStringLiteral("excel文件"), QStringLiteral("*.xls"));
    SaveDialog1->setDefaultExt(QStringLiteral("xls"));

    for (QLabel *label : { Label1, Label2, static_cast<QLabel *>(LbExport) })
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TFormMain::createGrid()
{
    DBGridEh1 = new DBGridEh(m_client);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    m_clientArea->anchorToAllSides(DBGridEh1,
        QMargins(scaled(gridDistances.left()), scaled(gridDistances.top()),
            scaled(gridDistances.right()), scaled(gridDistances.bottom())));

    CatalogueColumns::addTo(DBGridEh1, m_scale);
    DBGridEh1->columns().at(CatalogueColumns::validColumn)->onGetCellParams
        = [this](ColumnEh *column, bool editMode, ColCellParamsEh &params) {
              DBGridEh1Columns6GetCellParams(column, editMode, params);
          };
    DBGridEh1->setDataSource(DataSource1);
    connect(DBGridEh1, &DBGridEh::cellClick, this, guarded(this, &TFormMain::DBGridEh1CellClick));
}

void TFormMain::createPanel()
{
    Panel1 = new BevelPanel(m_client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(scaled(32, 456, 1313, 177));
    for (const PanelLabel &spec : panelLabels) {
        auto *label = new QLabel(QString::fromUtf16(spec.text), Panel1);
        label->setObjectName(QString::fromLatin1(spec.name));
        label->move(scaled(spec.left), scaled(spec.top));
        label->adjustSize();
    }
    createPanelEditors();
    // A grown grid passes under the panel.
    Panel1->raise();
}

void TFormMain::createPanelEditors()
{
    // The kind of each editor is the type of the member that holds it.
    using Member
        = std::variant<DBEdit * TFormMain::*, DBComboBox * TFormMain::*, DBCheckBox * TFormMain::*>;
    struct PanelEditor
    {
        Member member;
        const char *name;
        const char *field;
        QRect place; // relative to the panel
        const QStringList *items = nullptr; // a combo box's list
    };
    // In their tab order.
    static const std::array<PanelEditor, 10> editors { {
        { &TFormMain::DBEdit1, "DBEdit1", "title", { 247, 22, 441, 23 } },
        { &TFormMain::DBEdit2, "DBEdit2", "url", { 687, 94, 601, 23 } },
        { &TFormMain::DBEdit3, "DBEdit3", "publish_No", { 247, 54, 1041, 23 } },
        { &TFormMain::DBEdit4, "DBEdit4", "Date_publish", { 150, 93, 121, 23 } },
        { &TFormMain::DBEdit5, "DBEdit5", "Date_Valid", { 406, 90, 121, 23 } },
        { &TFormMain::DBCheckBox1, "DBCheckBox1", "Valid", { 727, 22, 193, 17 } },
        { &TFormMain::DBEdit6, "DBEdit6", "publisher", { 1015, 14, 249, 23 } },
        { &TFormMain::DBEdit7, "DBEdit7", "date_invalide", { 686, 120, 121, 23 } },
        { &TFormMain::DBComboBox1, "DBComboBox1", "type1", { 151, 120, 145, 23 }, &type1Items },
        { &TFormMain::DBComboBox2, "DBComboBox2", "type2", { 399, 120, 145, 23 }, &type2Items },
    } };

    for (const PanelEditor &spec : editors) {
        std::visit(
            [&](auto member) {
                using Editor
                    = std::remove_pointer_t<std::remove_reference_t<decltype(this->*member)>>;
                auto *editor = new Editor(Panel1);
                editor->setObjectName(QString::fromLatin1(spec.name));
                editor->setGeometry(scaled(
                    spec.place.left(), spec.place.top(), spec.place.width(), spec.place.height()));
                if constexpr (std::is_same_v<Editor, DBCheckBox>) {
                    // Never read-only: the data source's AutoEdit alone keeps it unchangeable.
                    editor->setText(QStringLiteral("有效性（选中表示有效）"));
                } else {
                    if constexpr (std::is_same_v<Editor, DBComboBox>)
                        editor->addItems(*spec.items);
                    // Locked until edit mode clears it.
                    editor->setReadOnly(true);
                }
                editor->setDataField(QString::fromLatin1(spec.field));
                editor->setDataSource(DataSource1);
                this->*member = editor;
            },
            spec.member);
    }
}

void TFormMain::createMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // The menu bar keeps the desktop's menu font, as menus do.
    MainMenu1->setFont(QApplication::font(MainMenu1));
    N1 = MainMenu1->addMenu(QStringLiteral("记录"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = N1->addAction(QStringLiteral("编辑"));
    N2->setObjectName(QStringLiteral("N2"));
    connect(N2, &QAction::triggered, this, guarded(this, &TFormMain::N2Click));
}

void TFormMain::arrangeTabOrder()
{
    QWidget::setTabOrder(DBGridEh1, EditLaws);
    QWidget::setTabOrder(EditLaws, EditNo);
    QWidget::setTabOrder(EditNo, Button1);
    QWidget::setTabOrder(Button1, DBEdit1);
    // The web address comes second, unlike on screen.
    const QList<QWidget *> panel { DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBCheckBox1,
        DBEdit6, DBEdit7, DBComboBox1, DBComboBox2 };
    for (qsizetype i = 1; i < panel.size(); ++i)
        QWidget::setTabOrder(panel[i - 1], panel[i]);
}

void TFormMain::connectDatabase()
{
    try {
        ADOConnection1->open();
    } catch (...) {
        m_handleException(std::current_exception());
    }
}

void TFormMain::sizeAndCentre()
{
    // The frame belongs to the window manager and is unknown before the window
    // shows, so the outer size is the one the layout was made for.
    const QSize outer(scaled(outerSize.width()), scaled(outerSize.height()));
    m_fitted = place(outer - designedSize());
}

QSize TFormMain::designedSize() const
{
    const int menuHeight = MainMenu1->heightForWidth(scaled(clientSize.width()));
    return QSize(scaled(clientSize.width()),
        scaled(clientSize.height())
            + (menuHeight > 0 ? menuHeight : MainMenu1->sizeHint().height()));
}

bool TFormMain::place(const QSize &frame)
{
    const QSize outer = designedSize() + frame;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    if (available.width() >= outer.width() && available.height() >= outer.height()) {
        resize(designedSize());
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        move(desktop.x() + std::max(0, (desktop.width() - outer.width()) / 2),
            desktop.y() + std::max(0, (desktop.height() - outer.height()) / 2));
        return false;
    }
    // A screen smaller than the window (a laptop's 1366 x 768): the window
    // takes the screen's free area in each direction in which it is too
    // large, centred in it, and the client area scrolls.
    const QSize fitted = outer.boundedTo(available.size());
    resize(fitted - frame);
    move(available.x() + (available.width() - fitted.width()) / 2,
        available.y() + (available.height() - fitted.height()) / 2);
    return true;
}

bool TFormMain::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && !m_activated) {
        m_activated = true;
        // The window manager's frame is known now.
        if (m_fitted)
            place(frameGeometry().size() - size());
        focusFirstControl();
    }
    return QMainWindow::event(event);
}

bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == EditLaws || watched == EditNo)) {
        // Characters reach the handler as typed; Enter (also with Shift) types a
        // carriage return; with Ctrl or Alt it is no Enter character.
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const Qt::KeyboardModifiers others
            = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (enter && others == Qt::NoModifier)
            EditLawsKeyPress(watched, QChar(u'\r'));
        else if (!enter && key->text().size() == 1)
            EditLawsKeyPress(watched, key->text().front());
        // The box goes on with its own handling of the character.
        return false;
    }
    if (event->type() == QEvent::ToolTip || event->type() == QEvent::WhatsThis) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormMain::focusFirstControl()
{
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) {
            w->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
}

int TFormMain::scaled(int pixels) const
{
    return qRound(pixels * m_scale);
}

QRect TFormMain::scaled(int left, int top, int width, int height) const
{
    return QRect(scaled(left), scaled(top), scaled(width), scaled(height));
}
