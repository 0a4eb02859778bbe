// A row of tabs: plain buttons named by their label, the one on show marked.
import { escapeHtml } from './format.js';

// The markup of tabs given as [key, label] pairs, `current` on show.
export function tabsHtml(tabs, current) {
  return `<div class="tabs">${tabs
    .map(
      ([key, label]) =>
        `<button type="button" data-tab="${escapeHtml(key)}"${key === current ? ' class="on"' : ''}>${escapeHtml(label)}</button>`,
    )
    .join('')}</div>`;
}

// Calls pick(key) when a tab of the row in `container` is clicked, after
// marking it as the one on show.
export function onTab(container, pick) {
  const buttons = container.querySelectorAll('.tabs [data-tab]');
  buttons.forEach((b) =>
    b.addEventListener('click', () => {
      buttons.forEach((o) => o.classList.toggle('on', o === b));
      pick(b.dataset.tab);
    }),
  );
}
