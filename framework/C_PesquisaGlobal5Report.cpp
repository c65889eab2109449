#include "framework/C_PesquisaGlobal5Report.h"

namespace orvex::framework {

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* parent) : orvex::ui::TForm(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() = default;

}  // namespace orvex::framework
