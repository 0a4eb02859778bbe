// The one page state object. Everything in it comes from the program's
// answers; the page redraws from it and keeps nothing else but the bill in
// progress at the till.
export const pageState = {
  shop: null,
  user: null,
  can: {},
  today: '',
  outlet: 1,
  counter: '1',
  settings: null,
  profile: null,
  profiles: [],
  states: [],
  outlets: [],
  session: null,
  screen: 'bill',
};
