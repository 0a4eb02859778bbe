// The places the page moves between: the start screen, a shop's login
// screen and the shell of a logged-in user. main.js registers each place
// once; a screen moves on with go(name), so no screen imports another.
const places = new Map();

// Makes `show(...args)` the way to the place `name`.
export function register(name, show) {
  if (places.has(name)) throw new Error(`the place "${name}" is registered twice`);
  places.set(name, show);
}

// Shows the place `name` and gives what showing it gives (the shell's
// promise, so the login screen can wait for it).
export function go(name, ...args) {
  const show = places.get(name);
  if (!show) throw new Error(`there is no place "${name}"`);
  return show(...args);
}
