// The job for one database on an SSH server: pg_dump over ssh, streamed straight into a
// partial file, accepted only when it looks like a custom-format archive.
#include <ctime>

#include "engine/ssh/databases.h"
#include "engine/text/display.h"
#include "engine/store/files.h"
#include "engine/store/final_name.h"
#include "engine/runner.h"
#include "engine/ssh/ssh.h"
#include "engine/ssh/ssh_errors.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "platform/file_system.h"

namespace rv {
namespace {

std::string local_stamp(int64_t when) {
  const std::tm local = local_time(when);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d_%H%M%S", &local);
  return buffer;
}

}  // namespace

void Runner::dump_database(const Job& given, const Emit& emit,
                           const std::atomic<bool>& cancel) {
  const Texts& t = texts();
  const Server* server = nullptr;
  for (const Server& s : servers)
    if (s.id == given.server_id) server = &s;  // the last entry wins
  if (!server) {
    emit_error(emit, given, t.dump_server_gone);
    return;
  }
  if (server->use_password && server->password.empty()) {
    emit_error(emit, given, t.ssh_password_missing);
    return;
  }

  const Job job = with_folders({given}, servers)[0];
  const std::string dir = join_path(folder, job.folder);
  if (!create_folders(dir)) {
    emit_error(emit, job, format(t.job_folder_unwritable, {dir}));
    return;
  }

  const std::string file =
      join_path(dir, safe_name(job.name) + "_" + local_stamp(now()) + ".dump");
  const std::string part = partial_name(file);
  emit_downloading(emit, job.id, part, 0);

  const SshResult result = run_ssh(*server, dump_command(job.name), part);
  if (cancel.load()) {
    remove_file(part);
    return;
  }

  std::string head;
  read_file(part, head, 5);
  const int64_t size = file_size(part);
  if (size >= 0 && result.exit_code == 0 && size > 4 && head.compare(0, 5, "PGDMP") == 0) {
    const std::string stored_as = give_final_name(part, file);
    if (stored_as.empty())
      emit_error(emit, job, format(t.job_cannot_save, {file}));
    else
      emit_stored(emit, job, saved, stored_as, size);
    return;
  }
  // ssh says nothing when the file stops taking its output (a full disk): the server
  // then fails to write and its code is all that comes back.
  const platform::Room room = size >= 0 ? platform::room_at_end(part) : platform::Room::more;
  remove_file(part);
  if (room == platform::Room::full)
    emit_error(emit, job, format(t.job_cannot_save, {file}));
  else if (room == platform::Room::refused)
    emit_error(emit, job, format(t.job_folder_unwritable, {dir}));
  else
    emit_error(emit, job,
               result.exit_code != 0 ? ssh_error_text(result, *server) : t.dump_damaged);
}

}  // namespace rv
