/*
 * Builds a fixed set of rows in memory, with times counted back from the moment the caller passes
 * in. Panel rows are filled in field by field, while the database rows come out of
 * parse_databases, fed with a made-up listing and the demo server. Both kinds then get local paths
 * under the same demo folder.
 */
#include "diagnostics/demo_rows.h"

#include <string>

#include "engine/ssh/databases.h"
#include "engine/text/texts.h"

namespace rv {

namespace {

// Demo paths keep the look of a user's documents folder in both builds.
std::string demo_folder() { return "/Users/demo/Documents/" + texts().backup_folder_word; }

}  // namespace

Server demo_server() {
  Server s;
  s.id = 1;
  s.name = "ubuntu-oficina";
  s.host = "192.0.2.10";
  s.user = "root";
  s.port = 22;
  return s;
}

void add_demo_row(std::vector<Row>& rows, int64_t now, int32_t id, const char* name,
                  const char* odoo_version, int32_t state, int64_t age, int64_t size,
                  const char* backup_filename, bool marked) {
  Row r;
  r.id = id;
  r.name = name;
  r.odoo_version = odoo_version;
  r.status = "running";
  r.marked = marked;
  r.backup_id = id * 10;
  r.backup_filename = backup_filename;
  // The last digit of the id becomes the minute, so id 12 gives 03:02 and id 21 gives 03:01.
  r.backup_created_at = "2026-11-23T03:0" + std::to_string(id % 10) + ":12+01:00";
  r.backup_file_size = size;
  r.backup_include_filestore = r.name == "erp-empresa";
  r.state = state;
  // Other states get no stored copy, so age has no effect for them, as with the idle row that
  // passes 0.
  if (state == saved || state == present) {
    r.stored_at = now - age;
    r.stored_size = size;
    r.local_path = demo_folder() + "/" + r.name + "/" + backup_filename;
  }
  rows.push_back(r);
}

std::vector<Row> demo_rows(int64_t now) {
  std::vector<Row> rows;
  add_demo_row(rows, now, 12, "tienda-online", "19.0", saved, 10800, 851443712,
               "tienda-online_20261123_030012.zip", true);
  add_demo_row(rows, now, 14, "erp-empresa", "18.0", saved, 10800, 2462056448,
               "erp-empresa_20261123_030144.zip", true);
  add_demo_row(rows, now, 17, "crm-ventas", "17.0", present, 10800, 161480704,
               "crm-ventas_20261123_030201.zip", true);
  add_demo_row(rows, now, 21, "pruebas-v20", "20.0", idle, 0, 100663296,
               "pruebas-v20_20261120_030005.zip", false);
  add_demo_row(rows, now, 23, "academia", "18.0", saved, 97200, 451936256,
               "academia_20261122_030320.zip", true);
  const Server server = demo_server();
  // Each line of the listing is a name and a size in bytes. The loop takes copies because it
  // changes them before adding them.
  for (Row r : parse_databases("erp_produccion|1460000000\nnominas|212000000\n", server)) {
    r.state = saved;
    r.stored_at = now - 10800;
    // The dump is shown as a quarter of the database, so 1460000000 bytes give 365000000.
    r.stored_size = r.backup_file_size / 4;
    r.local_path = demo_folder() + "/" + server.name + "/" + r.name + "/" + r.name +
                   "_20261123_030512.dump";
    rows.push_back(r);
  }
  return rows;
}

}  // namespace rv
