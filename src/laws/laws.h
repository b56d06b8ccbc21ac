#pragma once

#include "data/settings.h"
#include "data/sqlsession.h"

#include <QMainWindow>
#include <exception>
#include <functional>
#include <memory>

class BevelPanel;
class ClientArea;
struct ColumnEh;
class DBCheckBox;
class DBComboBox;
class DBEdit;
class DBGridEh;
class DBNavigator;
class DataSource;
class DatabaseConnection;
class DocumentOpener;
class LinkLabel;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class ResultSet;
class SaveDialog;
struct ColCellParamsEh;

// The catalogue's main window. Components carry the names of the window
// layout; handlers are named after their component and event.
class TFormMain : public QMainWindow
{
    Q_OBJECT

public:
    // Receives a failure of the building steps that go on after it (the
    // connect and the first opening); the application shows it in its error box.
    using ExceptionHandler = std::function<void(std::exception_ptr)>;

    // Told how many entries the first opening, during the building, has read so far.
    using ReadingProgress = std::function<void(int rowsRead)>;

    // Throws DataLayerUnavailable when the ODBC driver manager cannot be
    // loaded; the window is not built then.
    explicit TFormMain(ExceptionHandler handleException, QWidget *parent = nullptr,
        const QString &driverManager = defaultDriverManager(),
        ReadingProgress startupProgress = {});
    ~TFormMain() override;

    // The validity highlight of the Valid column: red unless the cell is checked.
    void DBGridEh1Columns6GetCellParams(ColumnEh *column, bool editMode, ColCellParamsEh &params);

    // Replaces the desktop's document service (tests observe the calls).
    void setDocumentOpener(std::unique_ptr<DocumentOpener> opener);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void Button1Click();
    void EditLawsKeyPress(QObject *sender, QChar key);
    void DBGridEh1CellClick(ColumnEh *column);
    void N2Click();
    void LbExportClick();

    void createComponents(const QString &driverManager);
    void createSearchRow();
    void createGrid();
    void createPanel();
    void createPanelEditors();
    void createMenu();
    void arrangeTabOrder();
    void connectDatabase();
    void sizeAndCentre();
    QSize designedSize() const;
    // Sizes and places the window for a frame of that size around it;
    // returns whether it had to be fitted to the screen.
    bool place(const QSize &frame);
    void focusFirstControl();
    int scaled(int pixels) const;
    QRect scaled(int left, int top, int width, int height) const;

    ExceptionHandler m_handleException;
    ReadingProgress m_startupProgress;
    Settings m_settings;
    double m_scale = 1.0;
    bool m_activated = false;
    bool m_fitted = false; // made smaller to fit the screen

    DatabaseConnection *ADOConnection1 = nullptr;
    ResultSet *ADOQuery1 = nullptr;
    DBGridEh *DBGridEh1 = nullptr;
    DataSource *DataSource1 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *EditLaws = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *EditNo = nullptr;
    QPushButton *Button1 = nullptr;
    LinkLabel *LbExport = nullptr;
    DBNavigator *DBNavigator1 = nullptr;
    QMenuBar *MainMenu1 = nullptr;
    QMenu *N1 = nullptr;
    QAction *N2 = nullptr;
    BevelPanel *Panel1 = nullptr;
    DBEdit *DBEdit1 = nullptr;
    DBEdit *DBEdit2 = nullptr;
    DBEdit *DBEdit3 = nullptr;
    DBEdit *DBEdit4 = nullptr;
    DBEdit *DBEdit5 = nullptr;
    DBCheckBox *DBCheckBox1 = nullptr;
    DBEdit *DBEdit6 = nullptr;
    DBEdit *DBEdit7 = nullptr;
    DBComboBox *DBComboBox1 = nullptr;
    DBComboBox *DBComboBox2 = nullptr;
    SaveDialog *SaveDialog1 = nullptr;

    std::unique_ptr<DocumentOpener> m_documentOpener;

    ClientArea *m_clientArea = nullptr;
    // The client area's content: the parent of the controls.
    QWidget *m_client = nullptr;
};
