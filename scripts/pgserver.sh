#!/usr/bin/env bash
# A private PostgreSQL server for the tests, in a folder of its own.
#
#   scripts/pgserver.sh available   says whether the server's programs are installed
#   scripts/pgserver.sh start DIR   makes a cluster in DIR (new or empty), starts it,
#                                   waits until it answers and writes DIR/env
#   scripts/pgserver.sh stop DIR    stops the server started in DIR by its pid and
#                                   removes DIR
#
# DIR holds:
#   data/       the cluster, owned by the server's user (mode 0700)
#   socket/     the server's Unix socket, owned by the server's user (mode 0700)
#   server.log  the server's log
#   pgpass      libpq's password file for the loopback address (mode 0600)
#   env         PG* and TABULON_TEST_PG* variables for `source` (mode 0600)
#
# The server listens on its socket and on 127.0.0.1 at a free port, nowhere
# else. The socket trusts whoever can reach it: only the server's user and
# root can enter socket/. The loopback port asks for the password of the
# superuser "tabulon", made at random at each start and handed to the clients
# in pgpass, so any other user of the machine is kept out and the tests can
# check what a wrong password does.
#
# initdb refuses to run as root: run by root, the server runs as the system user
# "postgres" (made by Debian's PostgreSQL packages), else as "nobody";
# TABULON_PG_USER names another. Run by anyone else, it runs as that user.
# TABULON_PG_BINDIR names another folder of server programs.
set -euo pipefail

bindir="${TABULON_PG_BINDIR:-/usr/lib/postgresql/15/bin}"
superuser=tabulon
marker=.tabulon-pgserver

die() {
  echo "pgserver: $*" >&2
  exit 1
}

available() {
  local prog
  for prog in initdb pg_ctl pg_isready postgres; do
    if [ ! -x "$bindir/$prog" ]; then
      echo "the PostgreSQL 15 server is not installed ($bindir/$prog is missing; Debian package postgresql-15)"
      return 1
    fi
  done
}

server_user() {
  if [ "$(id -u)" -ne 0 ]; then
    id -un
  elif [ -n "${TABULON_PG_USER:-}" ]; then
    echo "$TABULON_PG_USER"
  elif id postgres >/dev/null 2>&1; then
    echo postgres
  else
    echo nobody
  fi
}

# Runs a command as the server's user, from a folder that user may enter.
as_server() {
  if [ "$(id -u)" -ne 0 ]; then
    (cd "$dir" && "$@")
  else
    (cd "$dir" && runuser -u "$user" -- "$@")
  fi
}

# A loopback port nobody listens on; the start retries with another should
# someone take it in the meantime.
free_port() {
  local port tries
  for ((tries = 0; tries < 100; tries++)); do
    port=$((20000 + RANDOM % 30000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

start() {
  local why
  why=$(available) || die "$why"
  if [ -e "$dir" ] && [ -n "$(ls -A "$dir")" ]; then
    die "$dir is not empty"
  fi
  case "$dir" in
    *[[:space:]\'\"\\]*) die "the folder's path must not hold blanks or quotes: $dir" ;;
  esac
  # The socket's path must fit a sockaddr_un (107 bytes).
  local socket_file="/socket/.s.PGSQL.65535"
  if ((${#dir} + ${#socket_file} > 107)); then
    die "the folder's path is too long for a Unix socket: $dir"
  fi

  local began
  began=$(date +%s%N)
  user=$(server_user)
  id "$user" >/dev/null 2>&1 || die "no such user: $user"
  mkdir -p "$dir"
  chmod 0711 "$dir"
  touch "$dir/$marker"
  mkdir -m 0700 "$dir/data" "$dir/socket"
  touch "$dir/server.log"
  if [ "$(id -u)" -eq 0 ]; then
    chown "$user:" "$dir/data" "$dir/socket" "$dir/server.log"
    as_server test -w "$dir/data" || die "$user cannot reach $dir (is a folder above it closed?)"
  fi

  # The password goes to initdb through a file only the server's user reads,
  # and stays in pgpass only.
  local password
  password=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
  (umask 077 && printf '%s\n' "$password" >"$dir/pwfile")
  [ "$(id -u)" -ne 0 ] || chown "$user:" "$dir/pwfile"
  as_server "$bindir/initdb" -D "$dir/data" -U "$superuser" --pwfile="$dir/pwfile" \
    -A trust -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 ||
    die "initdb failed: $(tail -n 5 "$dir/initdb.log")"
  rm -f "$dir/pwfile"

  cat >"$dir/data/pg_hba.conf" <<'EOF'
# TYPE  DATABASE  USER  ADDRESS       METHOD
local   all       all                 trust
host    all       all   127.0.0.1/32  scram-sha-256
EOF
  # A throw-away server: nothing needs to survive a crash of the machine.
  cat >>"$dir/data/postgresql.conf" <<EOF

listen_addresses = '127.0.0.1'
unix_socket_directories = '$dir/socket'
password_encryption = 'scram-sha-256'
fsync = off
synchronous_commit = off
full_page_writes = off
logging_collector = off
EOF

  local port attempt
  for ((attempt = 1; ; attempt++)); do
    port=$(free_port) || die "no free loopback port"
    if as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -o "-p $port" -w -t 30 start \
      >"$dir/pg_ctl.log" 2>&1; then
      break
    fi
    if ((attempt < 5)) && grep -q 'could not bind\|could not create any TCP/IP sockets' "$dir/server.log"; then
      continue
    fi
    die "the server did not start: $(tail -n 5 "$dir/server.log")"
  done
  "$bindir/pg_isready" -q -h "$dir/socket" -p "$port" -U "$superuser" -d postgres -t 10 || die "the server does not answer on its socket"
  "$bindir/pg_isready" -q -h 127.0.0.1 -p "$port" -U "$superuser" -d postgres -t 10 || die "the server does not answer on 127.0.0.1:$port"

  (
    umask 077
    printf '127.0.0.1:%s:*:%s:%s\n' "$port" "$superuser" "$password" >"$dir/pgpass"
    cat >"$dir/env" <<EOF
# The tests' PostgreSQL server, for libpq and the tests (scripts/pgserver.sh).
unset PGHOSTADDR PGPASSWORD PGSERVICE PGSERVICEFILE PGOPTIONS PGSSLMODE
export PGHOST=127.0.0.1
export PGPORT=$port
export PGUSER=$superuser
export PGDATABASE=postgres
export PGPASSFILE=$dir/pgpass
export TABULON_TEST_PG=postgresql://$superuser@127.0.0.1:$port/postgres
export TABULON_TEST_PG_SOCKET=$dir/socket
EOF
  )
  local ms=$((($(date +%s%N) - began) / 1000000))
  echo "PostgreSQL test server ready in $((ms / 1000)).$(printf '%03d' $((ms % 1000)))s:" \
    "127.0.0.1:$port and $dir/socket, pid $(head -n 1 "$dir/data/postmaster.pid"), user $user"
}

# The postmaster's pid, if the process still runs the cluster in DIR.
postmaster_pid() {
  local pid
  [ -f "$dir/data/postmaster.pid" ] || return 1
  pid=$(head -n 1 "$dir/data/postmaster.pid")
  [[ "$pid" =~ ^[0-9]+$ ]] || return 1
  [ -r "/proc/$pid/cmdline" ] || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF -- "$dir/data" || return 1
  echo "$pid"
}

# Whether the process runs (a zombie waiting for init to reap it does not).
running() {
  local state
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

stop() {
  [ -e "$dir" ] || return 0
  [ -f "$dir/$marker" ] || die "$dir was not made by this script; left alone"
  local pid signal waited
  if pid=$(postmaster_pid); then
    # Fast shutdown first (ends the sessions), then immediate, then a kill.
    for signal in INT QUIT KILL; do
      kill "-$signal" "$pid" 2>/dev/null || break
      for ((waited = 0; waited < 100; waited++)); do
        running "$pid" || break 2
        sleep 0.1
      done
    done
    if running "$pid"; then
      die "the server (pid $pid) did not stop"
    fi
    echo "PostgreSQL test server (pid $pid) stopped"
  fi
  rm -rf "$dir"
}

command="${1:-}"
case "$command" in
  available)
    available
    ;;
  start | stop)
    [ $# -eq 2 ] || die "usage: $0 $command DIR"
    dir=$(realpath -m "$2")
    "$command"
    ;;
  *)
    die "usage: $0 available | start DIR | stop DIR"
    ;;
esac
