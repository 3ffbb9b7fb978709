# Precompiled headers: the Qt, standard and test-framework headers most sources include, parsed
# once per group of targets instead of once per source (most of a Qt source's compile time is
# spent in those headers). Only headers from outside the project go in, so editing a project
# header never rebuilds a precompiled one.
#
# A group's first target builds the header; the others reuse it (REUSE_FROM). Reuse needs the
# same compiler flags, and clang also refuses a header built with a macro the reusing target does
# not define alike; so each group holds only libraries or programs whose definitions include the
# first target's, with the same values.
#
# KESTA_PCH=OFF builds without them, e.g. to find a source that relies on a header it does not
# include itself.
option(KESTA_PCH "Precompile the Qt, standard and test headers most sources use" ON)

set(kesta_pch_std <algorithm> <array> <chrono> <cmath> <cstdint> <functional> <memory>
                  <optional> <vector>)
set(kesta_pch_core <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QList> <QSettings>
                   <QString> <QStringList>)
set(kesta_pch_widgets <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGroupBox>
                      <QHBoxLayout> <QLabel> <QLineEdit> <QPushButton> <QRadioButton> <QTimer>
                      <QVBoxLayout>)
set(kesta_pch_tests <gtest/gtest.h>)

# kesta_precompile(FIRST HEADERS... TARGETS reuser...): FIRST precompiles HEADERS, the reusers
# take its header. Targets that do not exist in this build (none of a folder's sources) are
# skipped.
function(kesta_precompile first)
  if(NOT KESTA_PCH)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "HEADERS;TARGETS")
  target_precompile_headers(${first} PRIVATE ${arg_HEADERS})
  foreach(target IN LISTS arg_TARGETS)
    if(TARGET ${target})
      target_precompile_headers(${target} REUSE_FROM ${first})
    endif()
  endforeach()
endfunction()
