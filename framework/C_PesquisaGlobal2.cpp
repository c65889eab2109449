#include "framework/C_PesquisaGlobal2.h"

namespace orvex::framework {

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent) : orvex::ui::TForm(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() = default;

}  // namespace orvex::framework
