# The filter and sort builder, the report bases and the listings.
target_sources(orvex_framework PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/C_CriterioFiltro.h ${CMAKE_CURRENT_SOURCE_DIR}/C_CriterioFiltro.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/C_FiltroGlobal.h ${CMAKE_CURRENT_SOURCE_DIR}/C_FiltroGlobal.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/C_Relatorio_Default.h ${CMAKE_CURRENT_SOURCE_DIR}/C_Relatorio_Default.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/C_Relatorio_Default5.h ${CMAKE_CURRENT_SOURCE_DIR}/C_Relatorio_Default5.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/C_Listagem.h ${CMAKE_CURRENT_SOURCE_DIR}/C_Listagem.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/C_Listagem5.h ${CMAKE_CURRENT_SOURCE_DIR}/C_Listagem5.cpp
  ${CMAKE_SOURCE_DIR}/forms/C_FiltroGlobal.ui
  ${CMAKE_SOURCE_DIR}/forms/C_Relatorios.qrc
)
# The report bases print the current company's logo (suite/U_ORVEX).
target_link_libraries(orvex_framework PUBLIC orvex_platform_report orvex_platform_db orvex_module_base)
