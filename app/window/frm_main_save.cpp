// Saving the receive pane.

#include "app/window/frm_main.h"

#include "app/dialogs/dialogs.h"
#include "app/files/save_data.h"
#include "app/files/save_folder.h"
#include "ui_frm_main.h"

// Saves the receive pane's text into the save folder, then shows the name the save returned.
void TFrmMain::Button8Click()
{
    const QString folder = FSaveFolder->Folder();
    EnsureFolder(folder);
    // The pane passes its text on in pieces, so no joined copy is built here.
    const QString name = SaveReceivedData(folder, FOptions.Clock(),
        [this](const std::function<bool(QStringView)>& put) { ui->Memo1->ForEachPiece(put); });
    FDialogs.MessageBox(this, QStringLiteral("Info"), name + QStringLiteral("\r\r\thas Saved!"),
        TMessageIcon::Warning);
}
