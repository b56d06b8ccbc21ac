#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

struct ColumnEh;
class DBGridEh;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// The grid's find dialog: finds a text in one or all of a grid's visible
// columns, walking the rows that the result set holds, and makes the entry of
// the hit current. One dialog serves every opening: its list of searched
// texts and its choices stay as the user left them. Components carry the
// names of the dialog's layout.
class TDBGridEhFindDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TDBGridEhFindDlg(QWidget *parent = nullptr);

    // Opening over a grid: empties the text box, fills "Find in" with the
    // grid's visible columns and "<All>" with the current column chosen, and
    // shows the dialog modally without waiting for it to close.
    void execute(DBGridEh &grid);

    // Find next (the button, Enter): with Ctrl held the direction is reversed.
    void findNext();

    // A search from the top (All) only right after an opening or a change of
    // the text, the column or the direction; after a hit it goes on from there.
    bool isFreshSearch() const { return m_fresh; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void done(int result) override;

private:
    void bFindClick();

    void createComponents();
    QLabel *addLabel(const char *name, const QString &text, int top, QWidget *buddy);
    void fillFindIn(const DBGridEh &grid);
    void setFresh() { m_fresh = true; }
    int scaled(int pixels) const;
    QRect scaled(int left, int top, int width, int height) const;

    double m_scale = 1.0;
    bool m_frameKnown = false;
    bool m_fresh = true;
    QPointer<DBGridEh> m_grid;
    QList<ColumnEh *> m_findInColumns; // "Find in" without "<All>"; owned by the grid
    QPointer<QWidget> m_owner; // the window to give the keyboard back to

    QComboBox *cbText = nullptr;
    QComboBox *cbFindIn = nullptr;
    QComboBox *cbMatchinType = nullptr;
    QComboBox *cbFindDirection = nullptr;
    QCheckBox *cbCharCase = nullptr;
    QCheckBox *cbUseFormat = nullptr;
    QPushButton *bFind = nullptr;
    QPushButton *bCancel = nullptr;
};
