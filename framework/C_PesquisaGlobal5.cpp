#include "framework/C_PesquisaGlobal5.h"

namespace orvex::framework {

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent) : orvex::ui::TForm(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() = default;

}  // namespace orvex::framework
