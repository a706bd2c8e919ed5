# Sourced by the recipe tests: an sshd of the test's own on 127.0.0.1, so
# GNU parallel really sends the files over ssh and rsync. A spare port, a
# host key and a client key made for the run, all under $1 (a temporary
# directory the caller removes); login as the current user with that key
# only. Sets SSH (the client command with its options) and LOGIN (the
# sshlogin for parallel -S); the server stops when the caller's shell exits.
start_loopback_sshd() {
  local dir=$1
  mkdir -p "$dir"
  ssh-keygen -q -t ed25519 -N '' -f "$dir/host_key"
  ssh-keygen -q -t ed25519 -N '' -f "$dir/client_key"
  cp "$dir/client_key.pub" "$dir/authorized_keys"
  local port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  cat >"$dir/sshd_config" <<CONFIG
ListenAddress 127.0.0.1
Port $port
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
AuthenticationMethods publickey
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
AllowUsers $(id -un)
MaxStartups 100
MaxSessions 100
CONFIG
  # sshd wants its privilege separation directory, which the package makes
  # at boot; nothing else outside $dir is touched.
  if [ "$(id -u)" = 0 ] && [ ! -d /run/sshd ]; then
    mkdir -p /run/sshd && chmod 755 /run/sshd
  fi
  /usr/sbin/sshd -f "$dir/sshd_config" -D -e 2>"$dir/sshd.log" &
  SSHD_PID=$!
  trap 'kill "$SSHD_PID" 2>/dev/null || true; rm -rf "$CLEANUP_DIR"' EXIT
  SSH="ssh -p $port -i $dir/client_key -o IdentitiesOnly=yes -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=$dir/known_hosts -o LogLevel=ERROR"
  LOGIN="$(id -un)@127.0.0.1"
  local i
  for i in $(seq 50); do
    if $SSH "$LOGIN" true 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "the test's sshd did not take the login:" >&2
  cat "$dir/sshd.log" >&2
  return 1
}
