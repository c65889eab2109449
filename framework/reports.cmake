# The filter and sort builder, the report bases and the listings.
target_sources(orvex_framework PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/C_FiltroGlobal.h ${CMAKE_CURRENT_SOURCE_DIR}/C_FiltroGlobal.cpp
  ${CMAKE_SOURCE_DIR}/forms/C_FiltroGlobal.ui
)
target_link_libraries(orvex_framework PUBLIC orvex_platform_report orvex_platform_db)
