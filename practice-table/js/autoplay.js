// A script of presses that plays the table by itself (`script=auto`), through the same mouse
// events a person's presses make, so that a whole game can be watched and logged unattended.

import * as L from './layout.js';
import { handTotal } from './game.js';

function centre(box, ox = L.GAME.x, oy = L.GAME.y) {
  return { x: ox + box.x + Math.floor(box.w / 2), y: oy + box.y + Math.floor(box.h / 2) };
}

function controlPoint(game, control) {
  const g = (x, y) => ({ x: L.GAME.x + x, y: L.GAME.y + y });
  if (control.startsWith('chip')) {
    const chip = L.CHIPS.find((c) => `chip${c.value}` === control);
    return g(chip.x, chip.y);
  }
  const bet = L.SIDE_BETS.find((b) => b.control === control);
  if (bet) return g(bet.x, bet.y);
  switch (control) {
    case 'letsplay': return centre(L.LETS_PLAY);
    case 'sidebet-none': return centre(L.NO_THANKS);
    case 'ok': return centre(L.OK_BUTTON);
    case 'insurance': return centre(L.INSURANCE);
    case 'autodeal': return centre(L.AUTODEAL);
    case 'score-continue': return centre(L.SCORE_LAYOUTS[game.scoreLayout || 'upper'].button);
    case 'endpanel-continue': return centre(L.END_BUTTON, L.ORIGIN_ON_PAGE.x, L.ORIGIN_ON_PAGE.y);
    default: return centre(L.BUTTONS[control]);
  }
}

// What a sensible player presses next, or null to wait.
function nextPress(game, random) {
  switch (game.screen) {
    case 'letsplay': return 'letsplay';
    case 'sidebet': return ['sidebet-pair', 'sidebet-royal', 'sidebet-sevens', 'sidebet-none'][game.gameNumber % 4];
    case 'ok': return 'ok';
    case 'score': return 'score-continue';
    case 'endpanel': return 'endpanel-continue';
    default: break;
  }
  const buttons = game.buttons();
  if (game.phase === 'betting') {
    // Auto Deal runs for rounds 3 and 4 of each game; it deals by itself meanwhile.
    const wantAutoDeal = game.round >= 2 && game.round < 4;
    if (wantAutoDeal !== game.autoDeal) return 'autodeal';
    if (game.autoDeal) return null;
    const chip = [10, 25, 50, 100][game.round % 4];
    if (game.chip !== chip) return `chip${chip}`;
    return buttons.includes('deal') ? 'deal' : null;
  }
  if (game.phase !== 'player') return null;
  if (game.insuranceOffered && random() < 0.5) return 'insurance';
  const hand = game.hands[game.active];
  const { total, soft } = handTotal(hand.cards);
  const pair = hand.cards.length === 2 && hand.cards[0].rank === hand.cards[1].rank;
  if (pair && ['8', 'A'].includes(hand.cards[0].rank) && buttons.includes('split')) return 'split';
  if (!soft && (total === 10 || total === 11) && buttons.includes('double')) return 'double';
  if (total < 17 || (soft && total < 18)) return 'hit';
  return 'stand';
}

export function startAutoplay(game, canvas, { games = 1, random = Math.random, stepMs = 0 } = {}) {
  let presses = 0;
  let finished = 0;
  let lastScreen = game.screen;
  const step = () => {
    if (game.screen !== lastScreen) {
      if (lastScreen === 'endpanel') finished++;
      lastScreen = game.screen;
    }
    if (finished >= games) return;
    if (!game.busy) {
      const control = nextPress(game, random);
      if (control) {
        const point = controlPoint(game, control);
        const box = canvas.getBoundingClientRect();
        const init = { clientX: box.left + point.x, clientY: box.top + point.y, bubbles: true, button: presses % 2 === 0 ? 0 : 2 };
        presses++;
        canvas.dispatchEvent(new MouseEvent('mousedown', init));
        canvas.dispatchEvent(new MouseEvent('mouseup', init));
      }
    }
    // `stepMs` paces the presses for a watcher that reads the table now and then.
    setTimeout(step, stepMs || 120 * (game.speed || 0.1));
  };
  setTimeout(step, 200);
}
