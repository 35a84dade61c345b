// The practice table: a Kessaly table on a Lumora-like page, played by hand or by the
// assistant, reporting what it shows and every press to its server's truth log.

import * as L from './layout.js';
import { loadSprites } from './sprites.js';
import { Game, cardName, parseCards, RANKS, SUITS } from './game.js';
import { render } from './render.js';
import { logEvent } from './log.js';
import { makeRandom } from './rng.js';
import { startAutoplay } from './autoplay.js';

const params = new URLSearchParams(location.search);
const number = (name, fallback) => (params.has(name) && params.get(name) !== '' ? Number(params.get(name)) : fallback);
const seed = number('seed', 1);
const canvas = document.getElementById('page');
const ctx = canvas.getContext('2d', { alpha: false });

// The canvas follows the device pixel ratio as a sharp canvas game does: its backing store
// has CSS size x devicePixelRatio pixels and everything is drawn through that scale, so a
// scaled desktop or a page zoom changes the game's pixels. A ratio within half a percent of
// a quarter step is taken as that step: Chromium's 2/3 zoom on a 1.5 desktop gives 0.99999..,
// which must draw exactly as 1.
let pixelRatio = 0;

function currentRatio() {
  const ratio = window.devicePixelRatio || 1;
  const step = Math.round(ratio * 4) / 4;
  return Math.abs(ratio - step) < 0.005 * step ? step : ratio;
}

function fitBackingStore() {
  const ratio = currentRatio();
  if (ratio === pixelRatio) return false;
  pixelRatio = ratio;
  canvas.width = Math.round(L.PAGE.w * ratio);
  canvas.height = Math.round(L.PAGE.h * ratio);
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.imageSmoothingEnabled = false;
  return true;
}

// The ratio changes with the page zoom and when the window moves to a screen of another
// scale; a media query on the current ratio fires once when it stops holding.
function watchRatio() {
  const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
  query.addEventListener('change', () => {
    if (fitBackingStore() && game) {
      logEvent({ ev: 'ratio', ratio: pixelRatio });
      update();
    }
    watchRatio();
  }, { once: true });
}

fitBackingStore();
watchRatio();

let game = null;
let lastScreen = null;
let lastTable = null;

function tableEvent() {
  const hand = game.hands[game.active];
  // After a split the other hand lies set aside (waiting, or played): named only while there is one.
  const aside = game.hands.filter((other, i) => i !== game.active);
  return {
    ev: 'table',
    player: hand ? hand.cards.map(cardName) : [],
    ...(aside.length ? { aside: aside.flatMap((other) => other.cards.map(cardName)) } : {}),
    dealer: game.dealer.map(cardName),
    buttons: game.buttons(),
    chip: game.chip,
    autodeal: game.autoDeal,
    insurance: game.insuranceOffered,
  };
}

function update() {
  render(ctx, game);
  const screen = game.screenName();
  if (screen !== lastScreen) {
    lastScreen = screen;
    logEvent({ ev: 'screen', screen });
  }
  if (game.screen === 'table' || game.screen === 'ok') {
    const table = tableEvent();
    const key = JSON.stringify(table);
    if (key !== lastTable) {
      lastTable = key;
      logEvent(table);
    }
  }
}

// The control under a page point, by the screen now showing; null when none.
function controlAt(x, y) {
  const inside = (box, ox = 0, oy = 0) => x >= ox + box.x && x < ox + box.x + box.w && y >= oy + box.y && y < oy + box.y + box.h;
  if (game.screen === 'endpanel') {
    return inside(L.END_BUTTON, L.ORIGIN_ON_PAGE.x, L.ORIGIN_ON_PAGE.y) ? 'endpanel-continue' : null;
  }
  const gx = L.GAME.x;
  const gy = L.GAME.y;
  if (game.screen === 'letsplay') return inside(L.LETS_PLAY, gx, gy) ? 'letsplay' : null;
  if (game.screen === 'sidebet') {
    for (const bet of L.SIDE_BETS) {
      if (Math.abs(x - gx - bet.x) <= 16 && Math.abs(y - gy - bet.y) <= 18) return bet.control;
    }
    return inside(L.NO_THANKS, gx, gy) ? 'sidebet-none' : null;
  }
  if (game.screen === 'score') {
    return inside(L.SCORE_LAYOUTS[game.scoreLayout || 'upper'].button, gx, gy) ? 'score-continue' : null;
  }
  if (game.screen === 'ok') return inside(L.OK_BUTTON, gx, gy) ? 'ok' : null;
  if (game.screen !== 'table') return null;
  if (game.insuranceOffered && inside(L.INSURANCE, gx, gy)) return 'insurance';
  for (const name of game.buttons()) {
    if (inside(L.BUTTONS[name], gx, gy)) return name;
  }
  for (const chip of L.CHIPS) {
    const dx = x - gx - chip.x;
    const dy = y - gy - chip.y;
    if (dx * dx + dy * dy <= L.CHIP_RADIUS * L.CHIP_RADIUS) return `chip${chip.value}`;
  }
  if (inside(L.AUTODEAL, gx, gy)) return 'autodeal';
  return null;
}

function pagePoint(event) {
  const box = canvas.getBoundingClientRect();
  return { x: Math.floor(event.clientX - box.left), y: Math.floor(event.clientY - box.top) };
}

function attachInput() {
  // Either mouse button presses a control; the page never shows the browser's menu.
  window.addEventListener('contextmenu', (event) => event.preventDefault());
  // What the browser believes of the buttons, said when it changes: a release the page never
  // sees leaves the browser dragging, and every later press goes nowhere.
  let buttonsHeld = 0;
  canvas.addEventListener('mousedown', (event) => {
    event.preventDefault();
    const { x, y } = pagePoint(event);
    const control = controlAt(x, y);
    buttonsHeld = event.buttons;
    logEvent({ ev: 'press', button: event.button, x, y, control });
    if (control) game.press(control);
  });
  canvas.addEventListener('mouseup', (event) => {
    buttonsHeld = event.buttons;
    logEvent({ ev: 'release', button: event.button });
  });
  canvas.addEventListener('mousemove', (event) => {
    if (event.buttons !== buttonsHeld) {
      buttonsHeld = event.buttons;
      logEvent({ ev: 'buttons', buttons: event.buttons });
    }
    const { x, y } = pagePoint(event);
    const control = controlAt(x, y);
    const hover = control === 'hit' || control === 'deal' ? control : null;
    if (hover !== game.hover) {
      game.hover = hover;
      update();
    }
  });
  canvas.addEventListener('mouseleave', () => {
    if (game.hover) {
      game.hover = null;
      update();
    }
  });
}

// A still screen with seeded content, for fixtures and checks; `player`, `dealer`, `chip`,
// `score`, `tokens` and `hover` override the seeded parts.
function setUpScene(scene) {
  const random = makeRandom(seed * 7919 + 17);
  const card = () => ({ rank: random.pick(RANKS), suit: random.pick(SUITS) });
  const notAce = () => {
    let c = card();
    while (c.rank === 'A') c = card();
    return c;
  };
  const chips = [10, 25, 50, 100, 250];
  game.chip = number('chip', random.pick(chips));
  game.tokens = number('tokens', 1000 + 5 * (random.int(81) - 40));
  game.round = random.int(6);
  const cards = (name, fallback) => (params.has(name) ? parseCards(params.get(name)) : fallback);
  const table = (phase) => {
    game.screen = 'table';
    game.phase = phase;
    game.sideBet = random.pick(['none', 'pair', 'royal', 'sevens']);
  };
  const deal = (dealer, playerCards) => {
    game.dealer = cards('dealer', dealer);
    game.hands = [{ cards: cards('player', playerCards), bet: game.chip, doubled: false, done: false, result: null }];
    // aside=CARDS: a hand set aside after a split, played already, beside the hand in play.
    if (params.has('aside')) {
      game.hands.push({ cards: parseCards(params.get('aside')), bet: game.chip, doubled: false, done: true, result: null });
    }
  };
  switch (scene) {
    case 'letsplay':
      game.screen = 'letsplay';
      break;
    case 'sidebet':
      game.screen = 'sidebet';
      break;
    case 'betting':
    case 'autodeal':
    case 'ok': {
      table('betting');
      deal([notAce(), card(), card()], [card(), card(), card()]);
      game.message = random.pick(['WIN +25', 'DEALER WINS', 'PUSH', 'BUST']);
      game.autoDeal = scene === 'autodeal';
      if (scene === 'ok') game.screen = 'ok';
      break;
    }
    case 'playing':
      table('player');
      deal([notAce(), { ...card(), hidden: true }], [card(), card()]);
      break;
    case 'insurance':
      table('player');
      deal([{ rank: 'A', suit: random.pick(SUITS) }, { ...card(), hidden: true }], [card(), card()]);
      game.insuranceOffered = true;
      break;
    case 'score':
    case 'score-low':
      game.screen = 'score';
      game.scoreLayout = scene === 'score-low' ? 'lower' : 'upper';
      game.score = number('score', scene === 'score-low' ? -5 * (1 + random.int(60)) : 5 * (1 + random.int(300)));
      game.sideBetWon = scene === 'score-low' ? 15 * (1 + random.int(10)) : 0;
      game.tally = { won: random.int(5), lost: random.int(4), push: random.int(2) };
      break;
    case 'endpanel':
      table('betting');
      game.screen = 'endpanel';
      game.score = number('score', 5 * (1 + random.int(400)));
      game.endVariant = params.get('panel') === 'b' ? 'b' : 'a';
      break;
    default:
      throw new Error(`unknown scene ${scene}`);
  }
  game.hover = params.get('hover') || null;
  if (game.screen === 'score' || game.screen === 'endpanel') {
    logEvent({ ev: 'game', score: game.score, tokens: Math.max(0, game.score) });
  }
}

async function start() {
  await loadSprites();
  game = new Game({
    seed,
    rounds: number('rounds', 8),
    speed: number('speed', 1),
    // stack=CARDS: the first game's shoe deals these first (a test's arranged shoe).
    stack: parseCards(params.get('stack')),
    onChange: () => update(),
    onEvent: (event) => logEvent(event),
  });
  // `scroll=N`: the page scrolled down N CSS pixels, as a user scrolls the site's header out of
  // view, which brings the game up to where the desktop's notifications appear.
  const scroll = number('scroll', 0);
  if (scroll > 0) {
    document.body.style.height = `${L.PAGE.h + scroll}px`;
    window.scrollTo(0, scroll);
  }
  logEvent({ ev: 'layout', origin: [L.ORIGIN_ON_PAGE.x, L.ORIGIN_ON_PAGE.y], viewport: [innerWidth, innerHeight], ratio: pixelRatio, scroll: window.scrollY });
  if (params.has('scene')) {
    setUpScene(params.get('scene'));
  } else {
    attachInput();
    // `autodeal=1` opens the game with its Auto Deal switch already on.
    game.autoDeal = params.get('autodeal') === '1';
    if (params.get('script') === 'auto') {
      startAutoplay(game, canvas, {
        games: number('games', 1),
        random: makeRandom(seed + 1).next,
        stepMs: number('step', 0),
      });
    }
  }
  update();
  document.body.dataset.ready = 'true';
}

start();
