#include "module/U_Erro.h"

#include "platform/core/abort.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"

namespace orvex::module {

QString MensagemDe(const std::exception& e) {
    if (auto* db = dynamic_cast<const orvex::db::EDatabaseError*>(&e)) return db->Message();
    return QString::fromUtf8(e.what());
}

TF_Erro::TF_Erro(QWidget* parent) : orvex::ui::TForm(parent) {
    setObjectName(QStringLiteral("F_Erro"));
    SetCaption(QStringLiteral("Mensagem"));
}

TF_Erro::~TF_Erro() = default;

void TF_Erro::Translate(QObject* Sender, const std::exception& E) {
    (void)Sender;
    if (dynamic_cast<const orvex::EAbort*>(&E)) return;
    sMensagemTecnica = MensagemDe(E);
    orvex::ui::MessageDlg(sMensagemTecnica, orvex::ui::TMsgDlgType::mtError,
                          {orvex::ui::TMsgDlgBtn::mbOK});
}

}  // namespace orvex::module
