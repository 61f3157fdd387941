/*
 * Keeps the tray wording in two full tables and hands out the one that matches the language of the
 * main text table. A field added to TrayTexts needs a value in both builders, or it stays empty in
 * one language.
 */
#include "app/tray_texts.h"

#include "engine/text/texts.h"

namespace rv {
namespace {

TrayTexts spanish() {
  TrayTexts t;
  t.title = "Respaldos de Vantory";
  t.next_line = "Próximo respaldo: {0}";
  t.last_line = "Último: {0}";
  t.row_joiner = "  ·  ";
  t.server_open = " (";
  t.server_close = ")";
  t.row_backup = "Bajar ahora";
  t.row_folder = "Abrir su carpeta";
  t.running_line = "Respaldando… {0} de {1}";
  t.backup_now = "Respaldar ahora";
  t.open_backups = "Abrir la carpeta de respaldos";
  t.open_window = "Abrir la ventana…";
  t.quit = "Salir";
  t.cut_mark = "…";
  return t;
}

TrayTexts english() {
  TrayTexts t;
  t.title = "Vantory Backups";
  t.next_line = "Next backup: {0}";
  t.last_line = "Last: {0}";
  t.row_joiner = "  ·  ";
  t.server_open = " (";
  t.server_close = ")";
  t.row_backup = "Download now";
  t.row_folder = "Open its folder";
  t.running_line = "Backing up… {0} of {1}";
  t.backup_now = "Back up now";
  t.open_backups = "Open the backups folder";
  t.open_window = "Open the window…";
  t.quit = "Exit";
  t.cut_mark = "…";
  return t;
}

}  // namespace

// The choice is made on the first call and kept for the life of the process, so a later change of
// language has no effect here. Every language other than "es" gets English.
const TrayTexts& tray_texts() {
  static const TrayTexts table = texts().lang == "es" ? spanish() : english();
  return table;
}

}  // namespace rv
