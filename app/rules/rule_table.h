#pragma once
// A side-panel section over an ordered list of rules: a table whose first column is each rule's
// own switch, and Add, Edit, Delete and, where the order counts, the moves up and down. What a
// rule is, and the list it lives in, belong to the section made over this (rule_section.h).

#include <QGroupBox>
#include <QString>
#include <QStringList>

#include <vector>

class QPushButton;
class QTableWidget;
class QVBoxLayout;

class TRuleTable : public QGroupBox {
public:
    struct TButton {
        QString Text;
        const char* Name;
        QString Tip;
        int Stretch = 0;
    };
    struct TLook {
        const char* Table;
        QStringList Headers; // the first over the switches
        QString SwitchTip;
        TButton Add, Edit, Delete;
        std::vector<TButton> Moves; // none, or up and down
    };

    virtual void Add() = 0;
    void Edit();
    void Delete();
    // Moves the current rule one place earlier (-1) or later (+1).
    void Move(int step);

protected:
    static constexpr int SwitchColumn = 0, PatternColumn = 1;

    TRuleTable(const QString& title, const char* name, QWidget* parent);
    // What stands above the table goes in first.
    QVBoxLayout* Column() const { return FColumn; }
    // Once, after what stands above it.
    void MakeTable(const TLook& look);
    void Fill();
    QTableWidget& Table() const { return *FTable; }

    virtual int Count() const = 0;
    virtual bool IsOn(int row) const = 0;
    // The columns after the switch.
    virtual void FillRow(int row) = 0;
    virtual void SetOn(int row, bool on) = 0;
    virtual void EditRow(int row) = 0;
    virtual void DeleteRow(int row) = 0;
    virtual void SwapRows(int row, int to) = 0;

private:
    void ItemChanged(int row, int column);
    void ShowButtons();

    QVBoxLayout* FColumn;
    QTableWidget* FTable = nullptr;
    QString FSwitchTip;
    bool FFilling = false;
    QPushButton* FEdit = nullptr;
    QPushButton* FDelete = nullptr;
    // Null where the order does not count.
    QPushButton* FUp = nullptr;
    QPushButton* FDown = nullptr;
};
