#pragma once
// The side panel's "Replies" section: the switch that sets the rules to work (off at every
// start), the table of rules with each one's own switch, and Add, Edit and Delete.

#include <QGroupBox>

class QCheckBox;
class QPushButton;
class QTableWidget;
class TReplyController;

class TReplySection : public QGroupBox {
    Q_OBJECT
public:
    explicit TReplySection(TReplyController& replies, QWidget* parent = nullptr);

    void Add();
    void Edit();
    void Delete();

private:
    void Fill();
    void ItemChanged(int row, int column);

    TReplyController& FReplies;
    QCheckBox* FOn;
    QTableWidget* FTable;
    QPushButton* FEdit;
    QPushButton* FDelete;
    bool FFilling = false;
};
