# The SSH road: the pure functions and the dump job's checks (against a stand-in ssh on
# PATH) need nothing else; the rig tests start a real sshd and PostgreSQL on loopback
# and take machine-global things (test users, sudoers, the rig's folder), hence the lock.
# They also run the built executable as a local user of the rig's.
# Two cases wait out a bound on purpose (an ssh that never answers what it knows, a
# look-up past its 15 s), so the suite takes longer than the other unit suites.
tidewell_test(ssh_unit unit
  SOURCES ssh/unit_test.cpp ssh/ssh_options_test.cpp ssh/dump_check_test.cpp
          ssh/known_hosts_test.cpp ssh/support.cpp
  PROPERTIES TIMEOUT 90)
tidewell_test(ssh_rig rig RUNS_PROGRAM
  SOURCES ssh/rig.cpp ssh/rig_environment.cpp ssh/support.cpp ssh/rig_test.cpp ssh/live_ssh_test.cpp
          ssh/user_config_test.cpp ui/child.cpp
  LINK tidewell_diagnostics
  PROPERTIES RESOURCE_LOCK ssh_rig TIMEOUT 300)
