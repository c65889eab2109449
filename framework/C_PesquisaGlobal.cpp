#include "framework/C_PesquisaGlobal.h"

namespace orvex::framework {

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent) : orvex::ui::TForm(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() = default;

}  // namespace orvex::framework
