// The Spanish build's texts.
#include "engine/text/lang/table.h"

namespace rv::lang {

// Fills the caller's Texts table with the Spanish wording, in the block order of the header.
// Single texts are plain assignments; the fixed-size arrays go through set_list, and their items
// are matched to choices and menu entries by position. Many strings are patterns: the number in
// {0} or {1} names an argument whose meaning texts.h sets, so a sentence may move its placeholders
// around but not renumber them. Some texts quote button labels or slot into other texts, so
// changing one can mean changing its partners too.
void fill_texts(Texts& t) {
  // --- the build -------------------------------------------------------------
  t.lang = "es";
  // A single char, so only a one-byte separator fits here; 1.5 is shown as 1,5.
  t.decimal_separator = ',';
  // Part of a path as well as a word people read: another wording means another default folder, so
  // backups made under the old name would not be in it.
  t.backup_folder_word = "Respaldos Vantory";
  // An executable's name, not prose: it has to match the other build's file exactly and is not
  // translated.
  t.sibling_executable = "Tidewell-en";

  // --- text functions, display texts ----------------------------------------
  t.weekdays_long = "lunes,martes,miércoles,jueves,viernes,sábado,domingo";
  // The position carries the day: item 0 is lun and item 6 is dom. There are no blanks after the
  // commas, because a blank would become part of the next name when the text is split at commas.
  t.weekdays_short = "lun,mar,mié,jue,vie,sáb,dom";
  t.time_never = "nunca";
  // Lowercase, like its two neighbours, because the filled text can land inside a longer line:
  // 03:00 gives "hoy 03:00", and next_backup then reads "Próximo respaldo: hoy 03:00".
  t.when_today = "hoy {0}";
  t.when_tomorrow = "mañana {0}";
  t.when_yesterday = "ayer {0}";
  t.state_queued = "En cola";
  t.state_creating = "respaldando en el panel";
  t.state_searching = "buscando";
  t.state_failed = "No se ha podido bajar";
  t.state_not_downloaded = "sin bajar";

  // --- files, settings, schedule, retention ---------------------------------

  // --- curl transport, panel client, panel job -------------------------------
  t.curl_not_found = "No encuentro curl";
  t.curl_unusable = "No puedo usar el curl instalado: {0}";
  t.panel_unreadable = "El panel contestó algo que no entiendo";
  t.panel_no_connection = "No se puede conectar con el panel: {0}";
  // A 401 does not tell which of these causes applies, so the text names all three. The compiler
  // joins adjacent literals with nothing between them; without the blank that ends a piece, two
  // words would run together, as in "laverificación".
  t.panel_token_refused =
      "El panel no acepta el token: puede estar mal escrito, haber caducado o faltarle la "
      "verificación en dos pasos";
  // Chosen only when the refused request was the one for a new backup, where clearing the checkbox
  // is a real way out. The words in «» are the start of design_fresh and must follow that label if
  // it changes.
  t.panel_token_read_only =
      "El token es de solo lectura y no puede crear respaldos: desmarque «Crear un respaldo "
      "nuevo» o use otro token";
  t.panel_no_permission = "El token no tiene permiso para los respaldos de esta instancia";
  t.panel_not_found = "El panel no lo encuentra (¿es correcta la dirección?)";
  t.panel_too_many = "El panel pide esperar un poco: demasiadas peticiones";
  // Has no full stop because ": detail" may be appended: 500 gives "El panel contestó 500", ready
  // to be continued.
  t.panel_answered = "El panel contestó {0}";
  t.job_token_missing = "Falta el token: escríbalo arriba y pulse Conectar";
  t.job_task_failed = "El respaldo falló en el panel: {0}";
  t.job_task_too_long = "El respaldo tarda demasiado en el panel";
  t.job_no_backups = "El panel no tiene respaldos de esta instancia";
  t.job_folder_unwritable = "No puedo escribir en la carpeta {0}";
  // Received comes before promised: 12 of 40 reads "(12 de 40)".
  t.job_incomplete = "El archivo llegó incompleto ({0} de {1})";
  t.job_cannot_save = "No puedo guardar el archivo en {0}";
  t.out_of_memory = "No hay memoria suficiente para esta tarea";

  // --- ssh client, database listing, dump job, ssh errors ---------------------
  t.ssh_password_missing = "Falta la contraseña del servidor: escríbala en Servidores SSH";
  t.dump_server_gone = "Ese servidor ya no está en la lista";
  t.dump_damaged = "El volcado de la base de datos llegó vacío o dañado";
  // The unit is in the text, so the argument is the bare number: 4 gives "más de 4 MiB".
  t.ssh_listing_too_large =
      "El servidor envió una lista de bases de datos demasiado grande (más de {0} MiB)";
  t.ssh_err_missing =
      "No encuentro el programa ssh (en Windows: Configuración › Aplicaciones › "
      "Características opcionales › Cliente OpenSSH)";
  t.ssh_err_host_key =
      "La huella del servidor ha cambiado (¿lo ha reinstalado?): quítelo y vuelva a añadirlo";
  t.ssh_err_password = "El servidor no acepta el usuario o la contraseña";
  t.ssh_err_key = "El servidor no acepta la clave SSH: revise el usuario y el archivo de clave";
  t.ssh_err_connect = "No se puede conectar con el servidor: {0}";
  t.ssh_err_sudo =
      "El usuario {0} no puede usar PostgreSQL: entre como root o postgres, o dele sudo sin "
      "contraseña para postgres";
  t.ssh_err_no_postgres = "El servidor no tiene PostgreSQL (psql o pg_dump)";
  t.ssh_err_code = "ssh terminó con el código {0}";

  // --- forms, designer window, start-up -------------------------------------
  t.design_title = "Respaldos de Vantory";
  t.design_address = "Dirección";
  t.design_token = "Token";
  t.design_connect = "Conectar";
  t.design_servers = "Servidores SSH…";
  t.design_folder = "Guardar en";
  t.design_choose_folder = "Elegir carpeta…";
  t.design_open_folder = "Abrir la carpeta";
  // This label and the next ones are sentence fragments completed by the combo beside each:
  // "Respaldar" + "cada semana", "a las" + "03:00", "el" + "lunes". Reword a label together with
  // its items.
  t.design_every = "Respaldar";
  t.design_hour = "a las";
  t.design_wday = "el";
  // Read together with design_days_items: "Eliminar" + "tras 7 días", or "Eliminar" + "nunca".
  t.design_days = "Eliminar";
  t.design_backup_now = "Respaldar ahora";
  t.design_fresh = "Crear un respaldo nuevo antes de bajarlo";
  t.design_filestore = "con los adjuntos (filestore)";
  t.design_login = "Abrir al iniciar sesión";
  t.design_minimize = "Minimizar a la barra";
  t.design_placeholder = "La lista de instancias y sus respaldos la dibuja el código de Form1";
  // Position, not wording, ties an item to its interval: item 4, "cada 6 horas", stands for entry
  // 4 of every_choices. Swapping two items would show one interval and select another.
  set_list(t.design_every_items, {"cada hora", "cada 2 horas", "cada 3 horas", "cada 4 horas",
                                  "cada 6 horas", "cada 12 horas", "cada día", "cada semana"});
  set_list(t.design_hour_items, {"00:00", "03:00", "12:00"});
  set_list(t.design_wday_items, {"lunes", "domingo"});
  // Matched to days_choices by position as well. Item 2, "tras 3 días", is the default that
  // help_text announces, and the last item keeps backups without an age limit.
  set_list(t.design_days_items, {"tras 1 día", "tras 2 días", "tras 3 días", "tras 7 días",
                                 "tras 14 días", "tras 30 días", "nunca"});
  // Nine paths in MenuItem order, with the slash dividing menu from item. "Archivo/-" has to stay
  // at index 4, menu_divider; dropping it would move "Minimizar" from 5 to 4 and shift each later
  // entry onto the wrong MenuItem.
  set_list(t.design_menu, {"Archivo/Respaldar ahora", "Archivo/Abrir la carpeta de respaldos",
                           "Archivo/Servidores SSH…", "Archivo/Ver el historial", "Archivo/-",
                           "Archivo/Minimizar a la barra", "Archivo/Salir", "Ayuda/Cómo funciona",
                           "Ayuda/Acerca de Respaldos de Vantory"});
  t.already_open =
      "Respaldos de Vantory ya está abierta: búsquela en la barra de menús (en Windows, junto al reloj).";
  // The reason goes inside the parentheses, which is why the two texts that follow are lowercase
  // and have no full stop: "(pertenece a otro usuario)".
  t.lock_not_taken =
      "No se puede tomar el bloqueo de instancia única {0} ({1}); el programa sigue como si fuera la única copia.";
  t.lock_other_owner = "pertenece a otro usuario";
  t.lock_not_file = "no es un archivo normal";
  // The line feeds are deliberate breaks; wrap_text keeps them and wraps each of the three lines
  // separately. {1} takes one of the short read_ reasons below.
  t.data_file_unreadable =
      "No se puede leer {0} ({1}).\n"
      "Respaldos de Vantory se cierra sin tocarlo, para no perder lo que guarda:\n"
      "revise el archivo y vuelva a abrir el programa.";
  t.read_denied = "sin permiso para leerlo";
  t.read_folder = "en su lugar hay una carpeta";
  // A pattern used within a pattern: the system's words fill this {0}, and the result becomes {1}
  // of data_file_unreadable.
  t.read_failed = "error de lectura: {0}";
  t.save_failed = "No se pudo guardar {0}";

  // --- main window: state, listings, runs ------------------------------------
  t.button_close = "Cerrar";
  // Replaces design_minimize when there is no tray icon, since "a la barra" would then promise a
  // place that does not exist.
  t.minimize_no_tray = "Minimizar";
  // Same sentence as job_token_missing, held in a separate field; "Conectar" in both is the label
  // in design_connect, so the three change together.
  t.token_missing = "Falta el token: escríbalo arriba y pulse Conectar";
  // The host name is appended rather than filled in, so the closing blank is needed to keep it
  // apart from "como".
  t.address_invalid = "Esa dirección no vale: escriba algo como ";
  t.connecting = "Conectando con el panel…";
  t.listing_failed = "No se pudo conectar: {0}";
  t.listing_databases = "{0}: {1} bases de datos";
  t.listing_instances = "Conectado: {0} instancias";
  t.next_backup = "Próximo respaldo: {0}";
  t.folder_missing = "Elija la carpeta donde guardar los respaldos";
  t.folder_set = "Los respaldos se guardarán en {0}";
  t.status_running = "Respaldando {0} de {1}…";
  t.status_counts = "{0} instancias · {1} marcadas";
  t.status_last = "Último: {0}";
  t.status_not_connected = "Sin conectar: escriba arriba el panel y su token";
  t.run_busy = "Ya hay un respaldo en curso";
  t.run_none_marked = "Marque al menos una instancia";
  t.run_summary = "{0} respaldos bajados";
  // Backups that were already present count as "bajados" too: 3 stored, 1 present and 1 failed
  // give "4 bajados · 1 con errores", with only the first failure in the parentheses.
  t.run_summary_failed = "{0} bajados · {1} con errores ({2})";
  t.history_start = "Empieza el respaldo de {0}";
  t.history_failed = "✗ {0}: {1}";
  t.history_stored = "✓ {0}: {1} ({2})";
  t.history_end = "Fin: {0} bajados, {1} con errores";

  // --- row list view ---------------------------------------------------------
  t.list_header_name = "INSTANCIA";
  t.list_header_panel = "ÚLTIMO RESPALDO EN EL PANEL";
  t.list_header_local = "EN ESTE EQUIPO";
  t.list_db_subtitle = "PostgreSQL · {0} · {1}";
  t.list_odoo_subtitle = "Odoo {0} · {1}";
  t.list_db_line1 = "Base de datos en el servidor";
  t.list_db_line2 = "{0} · se vuelca con pg_dump";
  // The blanks on both sides belong to the joiner; the parts it links bring none of their own, as
  // list_with_filestore shows.
  t.list_joiner = " · ";
  t.list_with_filestore = "con adjuntos";
  t.list_no_backup = "—";
  // The form for a download of unknown total, where no percentage can be worked out;
  // list_download_percent serves the other case.
  t.list_downloaded_bytes = "{0} bajados";
  // With 50 of 200 done this reads "25 % · 50 de 200". The percent sign needs no doubling, as
  // format looks for {n} marks and not printf ones.
  t.list_download_percent = "{0} % · {1} de {2}";
  t.list_queued = "En cola";
  t.list_creating = "El panel está haciendo un respaldo nuevo…";
  t.list_searching = "Buscando el último respaldo…";
  t.list_stored = "Bajado {0} · {1}";
  t.list_present = "Ya estaba bajado · {0} · {1}";
  // Goes directly in front of list_stored, so the blank after the mark is what separates the two.
  t.list_stored_mark = "✓ ";
  t.list_failed = "No se ha podido bajar";
  t.list_never_stored = "Todavía no se ha bajado";
  t.list_download_button = "Descargar";
  t.list_folder_button = "Carpeta";
  t.list_empty_title = "Sin instancias";
  t.list_empty_text = "El panel no tiene instancias que este token pueda respaldar.";
  t.list_connect_title = "Conecte su panel de Vantory o un servidor";
  t.list_connect_text =
      "Escriba arriba la dirección del panel y un token personal (en el panel: Configuración › "
      "API › Generar token) y pulse Conectar. Para crear respaldos nuevos, el token no puede "
      "ser de solo lectura. Para las bases de datos de un servidor Linux por SSH, pulse "
      "«Servidores SSH…».";

  // --- window commands ---------------------------------------------------------
  t.help_text =
      "Escriba la dirección de su panel de Vantory y un token personal (en el panel: "
      "Configuración › API › Generar token) y pulse Conectar: aparecen sus instancias. Marque "
      "las que quiere respaldar.\n\n"
      "Elija la carpeta donde guardarlos (cada instancia, en su subcarpeta), la frecuencia "
      "(cada hora, cada 2, 3, 4, 6 o 12 horas, cada día o cada semana), la hora (cada 2 horas "
      "desde las 03:00: 03:00, 05:00, 07:00…) y, si es semanal, el día. Si el equipo estaba "
      "apagado o dormido a esa hora, el respaldo se hace al volver.\n\n"
      "Con «Crear un respaldo nuevo», el panel hace uno en ese momento (con o sin los adjuntos) "
      "y se baja; sin marcarla, se baja el último que ya tenga el panel (un token de solo "
      "lectura basta). «Eliminar» quita los respaldos bajados hace más de los días elegidos (3 "
      "por defecto); siempre se queda el último de cada instancia y solo se borra lo que bajó "
      "esta app.\n\n"
      "«Servidores SSH…» añade servidores Linux (Ubuntu, Debian…) con PostgreSQL: se entra con "
      "una clave SSH o con una contraseña (que se guarda en el Llavero) y cada base de datos se "
      "vuelca con pg_dump a su carpeta, con la misma secuencia. Archivo › Ver el historial "
      "enseña lo que se bajó y lo que falló, y por qué.\n\n"
      "Cerrar la ventana la esconde: sigue en la barra de menús (en Windows, junto al reloj), "
      "con el próximo respaldo, cada instancia y «Respaldar ahora».";
  t.about_text =
      "Respaldos de Vantory es una demostración de Velmora Studio hecha con FLTK. La ventana, "
      "su menú, los campos y el reloj se diseñaron en el diseñador del estudio; la lista se "
      "dibuja en código; la API del panel se llama con curl en otro hilo, y el icono del área "
      "de notificación se hace con la interfaz propia de cada sistema (Shell_NotifyIconW en "
      "Windows).";
  t.history_title = "Historial de los respaldos";
  t.folder_chooser_title = "Carpeta para los respaldos";
  t.login_on = "Se abrirá al iniciar sesión, ya en la barra";
  t.login_off = "Ya no se abrirá al iniciar sesión";
  t.login_failed = "No he podido cambiar el inicio de sesión";

  // --- notification-area icon and its menu -------------------------------------
  t.tray_row_joiner = "  ·  ";
  // Opens with a blank because it follows the database's name directly: "ventas" + " (" + "srv1" +
  // ")" gives "ventas (srv1)".
  t.tray_server_open = " (";
  t.tray_server_close = ")";
  t.tray_row_backup = "Bajar ahora";
  t.tray_row_folder = "Abrir su carpeta";
  t.tray_running_line = "Respaldando… {0} de {1}";
  t.tray_backup_now = "Respaldar ahora";
  t.tray_open_backups = "Abrir la carpeta de respaldos";
  t.tray_open_window = "Abrir la ventana…";
  t.tray_quit = "Salir";
  // One character on screen but three bytes in UTF-8, which matters wherever a cut text's length
  // is counted in bytes.
  t.tray_cut_mark = "…";

  // --- SSH servers dialog ----------------------------------------------------
  t.servers_title = "Servidores SSH";
  t.servers_intro =
      "Servidores Linux (Ubuntu, Debian…) con PostgreSQL: se entra por SSH y cada base de datos "
      "se vuelca con pg_dump a su carpeta de este equipo, con la misma secuencia. Entre como "
      "root o postgres, o con un usuario que tenga sudo sin contraseña para postgres.";
  t.servers_name = "Nombre";
  t.servers_host = "Servidor";
  t.servers_port = "Puerto";
  t.servers_user = "Usuario";
  t.servers_login = "Entrar con";
  t.servers_login_key = "Clave SSH (sin contraseña)";
  // The same word as servers_password in another role: this one is an item of the login choice,
  // the other labels the field.
  t.servers_login_password = "Contraseña";
  t.servers_key_file = "Archivo de clave";
  // An empty key field is valid input: the keys in ~/.ssh are used instead.
  t.servers_key_tip = "Vacío: las claves de ~/.ssh";
  t.servers_choose_key = "Elegir…";
  t.servers_password = "Contraseña";
  t.servers_new = "Nuevo";
  t.servers_remove = "Quitar";
  t.servers_test = "Probar la conexión";
  t.servers_save = "Guardar";
  t.servers_close = "Cerrar";
  // For a server with a stored password, a blank field means "unchanged", not "cleared"; the empty
  // field alone would not show that.
  t.servers_keep_password = "Deje la contraseña en blanco para mantener la guardada.";
  t.servers_none = "Sin servidores: rellene los datos y pulse Guardar.";
  t.servers_host_missing = "Escriba la dirección del servidor";
  // TCP ports are 16-bit numbers, so 65535 is the highest; 0 is not a port one can connect to.
  t.servers_port_range = "El puerto va de 1 a 65535";
  t.servers_user_missing = "Escriba el usuario";
  t.servers_password_missing = "Escriba la contraseña";
  t.servers_saved = "Guardado: {0}. Sus bases de datos aparecen en la lista.";
  t.servers_testing = "Probando {0}…";
  // Zero databases has its own text because servers_connected would end in empty parentheses: "0
  // bases de datos ()".
  t.servers_connected_empty = "Conectado, pero no hay bases de datos";
  t.servers_connected = "Conectado: {0} bases de datos ({1})";
  t.servers_remove_ask = "¿Quitar el servidor «{0}»? Lo ya bajado se queda en la carpeta.";
  t.servers_no = "No";
  t.servers_yes = "Sí";
  // {1} takes a short reason such as the two below, which are written to follow a colon.
  t.keys_not_forgotten = "No se pudieron quitar de {0} las claves antiguas del servidor: {1}";
  t.keys_keygen_missing = "ssh-keygen no se pudo ejecutar";
  t.keys_keygen_silent = "ssh-keygen no respondió a tiempo";

  // --- diagnostic modes --------------------------------------------------------
  t.mode_no_display = "{0}: no hay pantalla X (DISPLAY) en la que dibujar la ventana";
}

}  // namespace rv::lang
