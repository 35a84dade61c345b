// The rules of Kessaly: a six-deck shoe, dealer stands on soft 17, blackjack pays 3 to 2,
// double on any two cards, one split, insurance against an ace, no surrender, and a hand of
// five cards stands, the dealer's as the player's. A game is a number of rounds played with a
// token bankroll, opened by Let's Play and the side-bet choice and closed by the score panel
// and the site's end-of-game panel.

import { makeRandom } from './rng.js';

export const RANKS = ['2', '3', '4', '5', '6', '7', '8', '9', '10', 'J', 'Q', 'K', 'A'];
export const SUITS = ['H', 'D', 'S', 'C'];
export const START_TOKENS = 1000;
export const SIDE_BET_STAKE = 5;
const DECKS = 6;
// The table has room for five cards a hand, so a hand of five cards stands.
const MAX_HAND_CARDS = 5;
const isFull = (cards) => cards.length >= MAX_HAND_CARDS;

export function cardValue(card) {
  if (card.rank === 'A') return 11;
  if (['10', 'J', 'Q', 'K'].includes(card.rank)) return 10;
  return Number(card.rank);
}

export function handTotal(cards) {
  let total = 0;
  let aces = 0;
  for (const card of cards) {
    total += cardValue(card);
    if (card.rank === 'A') aces++;
  }
  while (total > 21 && aces > 0) {
    total -= 10;
    aces--;
  }
  return { total, soft: aces > 0 };
}

export const isBlackjack = (cards) => cards.length === 2 && handTotal(cards).total === 21;
export const cardName = (card) => (card.hidden ? '??' : card.rank + card.suit);

export function parseCards(text) {
  if (!text) return [];
  return text.split(',').map((name) => {
    if (name === '??') return { rank: '2', suit: 'S', hidden: true };
    return { rank: name.slice(0, -1), suit: name.slice(-1) };
  });
}

export class Game {
  // `stack`: cards the first game's shoe deals first, in order, as a test arranges a shoe; the
  // shoe keeps its six decks (each card is taken from further down).
  constructor({ seed = 1, rounds = 8, speed = 1, stack = [], onChange = () => {}, onEvent = () => {} } = {}) {
    this.random = makeRandom(seed);
    this.stack = stack;
    this.rounds = rounds;
    this.speed = speed;
    this.onChange = onChange;
    this.onEvent = onEvent;
    this.pending = 0;
    this.timers = new Set();
    this.gameNumber = 0;
    this.chip = 10;
    this.autoDeal = false;
    this.hover = null;
    this.newGame();
  }

  // --- state changes -------------------------------------------------------------------

  // `reason` is 'game' (every game starts with a new shoe, as the real table's does) or 'cut'
  // (the cut card came out during a game).
  newShoe(reason) {
    this.shoe = [];
    for (let deck = 0; deck < DECKS; deck++) {
      for (const suit of SUITS) for (const rank of RANKS) this.shoe.push({ rank, suit });
    }
    for (let i = this.shoe.length - 1; i > 0; i--) {
      const j = this.random.int(i + 1);
      [this.shoe[i], this.shoe[j]] = [this.shoe[j], this.shoe[i]];
    }
    if (reason === 'game' && this.gameNumber === 1) {
      this.stack.forEach((wanted, i) => {
        const j = this.shoe.findIndex((card, k) => k >= i && card.rank === wanted.rank && card.suit === wanted.suit);
        if (j < 0) throw new Error(`the shoe holds no more ${wanted.rank}${wanted.suit} to stack`);
        [this.shoe[i], this.shoe[j]] = [this.shoe[j], this.shoe[i]];
      });
    }
    // The cut card lies at about three quarters of the shoe.
    this.cut = Math.round(this.shoe.length * 0.75) - 10 + this.random.int(21);
    this.dealt = 0;
    this.onEvent({ ev: 'shuffle', reason, game: this.gameNumber });
  }

  newGame() {
    this.gameNumber++;
    this.newShoe('game');
    this.screen = 'letsplay';
    this.tokens = START_TOKENS;
    this.round = 0;
    this.sideBet = 'none';
    this.sideBetWon = 0;
    this.tally = { won: 0, lost: 0, push: 0 };
    this.clearTable();
    this.phase = 'betting';
    this.score = 0;
  }

  clearTable() {
    this.hands = [];
    this.active = 0;
    this.dealer = [];
    this.insuranceOffered = false;
    this.insuranceTaken = false;
    this.message = '';
  }

  draw(hidden = false) {
    const card = { ...this.shoe[this.dealt++ % this.shoe.length] };
    if (hidden) card.hidden = true;
    return card;
  }

  get busy() {
    return this.pending > 0;
  }

  // Runs the steps one after another, `delay` ms apart (scaled by speed); input waits.
  steps(delay, ...functions) {
    if (this.speed === 0) {
      for (const step of functions) step();
      this.changed();
      return;
    }
    this.pending++;
    let at = 0;
    functions.forEach((step, index) => {
      at += delay * this.speed;
      const timer = setTimeout(() => {
        this.timers.delete(timer);
        step();
        if (index === functions.length - 1) this.pending--;
        this.changed();
      }, at);
      this.timers.add(timer);
    });
  }

  later(ms, step) {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      step();
      this.changed();
    }, ms);
    this.timers.add(timer);
  }

  changed() {
    this.onChange();
  }

  // --- what the table shows --------------------------------------------------------------

  get hand() {
    return this.hands[this.active];
  }

  buttons() {
    if (this.screen !== 'table' && this.screen !== 'ok') return [];
    if (this.screen === 'ok' || this.busy) return [];
    if (this.phase === 'betting') return ['deal'];
    if (this.phase !== 'player') return [];
    const shown = ['hit', 'stand'];
    const hand = this.hand;
    if (hand.cards.length === 2 && this.tokens >= hand.bet) {
      shown.push('double');
      if (this.hands.length === 1 && hand.cards[0].rank === hand.cards[1].rank) shown.push('split');
    }
    return shown;
  }

  screenName() {
    if (this.screen === 'score') return this.scoreLayout === 'lower' ? 'score-low' : 'score';
    if (this.screen !== 'table') return this.screen;
    if (this.insuranceOffered) return 'insurance';
    if (this.phase === 'betting') return this.autoDeal ? 'autodeal' : 'betting';
    return 'playing';
  }

  // --- the player's controls ---------------------------------------------------------------

  press(control) {
    if (this.busy) return;
    const handlers = {
      letsplay: () => this.screen === 'letsplay' && (this.screen = 'sidebet'),
      'sidebet-pair': () => this.chooseSideBet('pair'),
      'sidebet-royal': () => this.chooseSideBet('royal'),
      'sidebet-sevens': () => this.chooseSideBet('sevens'),
      'sidebet-none': () => this.chooseSideBet('none'),
      deal: () => this.buttons().includes('deal') && this.deal(),
      hit: () => this.buttons().includes('hit') && this.act('hit'),
      stand: () => this.buttons().includes('stand') && this.act('stand'),
      double: () => this.buttons().includes('double') && this.act('double'),
      split: () => this.buttons().includes('split') && this.act('split'),
      insurance: () => this.insuranceOffered && this.takeInsurance(),
      autodeal: () => this.screen === 'table' && this.toggleAutoDeal(),
      ok: () => this.screen === 'ok' && this.confirmShuffle(),
      'score-continue': () => this.screen === 'score' && this.showEndPanel(),
      'endpanel-continue': () => this.screen === 'endpanel' && this.newGame(),
    };
    if (control.startsWith('chip')) {
      if (this.screen === 'table' && this.phase === 'betting') this.chip = Number(control.slice(4));
    } else if (handlers[control]) {
      handlers[control]();
    }
    this.changed();
  }

  chooseSideBet(choice) {
    if (this.screen !== 'sidebet') return;
    this.sideBet = choice;
    this.screen = 'table';
    this.phase = 'betting';
  }

  toggleAutoDeal() {
    this.autoDeal = !this.autoDeal;
    this.scheduleAutoDeal();
  }

  scheduleAutoDeal() {
    if (!this.autoDeal || this.screen !== 'table' || this.phase !== 'betting') return;
    const game = this.gameNumber;
    const round = this.round;
    this.later(1500 * (this.speed || 1), () => {
      if (this.autoDeal && this.screen === 'table' && this.phase === 'betting' && !this.busy &&
          this.gameNumber === game && this.round === round) {
        this.deal();
      }
    });
  }

  deal() {
    const bet = Math.min(this.chip, this.tokens);
    if (bet <= 0) return;
    this.clearTable();
    this.tokens -= bet;
    if (this.sideBet !== 'none') this.tokens -= SIDE_BET_STAKE;
    this.hands = [{ cards: [], bet, doubled: false, done: false, result: null }];
    this.phase = 'dealing';
    this.steps(300,
      () => this.hand.cards.push(this.draw()),
      () => this.dealer.push(this.draw()),
      () => this.hand.cards.push(this.draw()),
      () => this.dealer.push(this.draw(true)),
      () => this.afterDeal());
  }

  settleSideBet() {
    if (this.sideBet === 'none') return;
    const [a, b] = this.hand.cards;
    let pays = 0;
    if (this.sideBet === 'pair' && a.rank === b.rank) pays = 10;
    if (this.sideBet === 'royal' && a.suit === b.suit) {
      pays = (a.rank === 'K' && b.rank === 'Q') || (a.rank === 'Q' && b.rank === 'K') ? 25 : 3;
    }
    if (this.sideBet === 'sevens' && a.rank === '7') pays = 3;
    if (pays) {
      const won = SIDE_BET_STAKE * (pays + 1);
      this.tokens += won;
      this.sideBetWon += won - SIDE_BET_STAKE;
    }
  }

  afterDeal() {
    this.settleSideBet();
    this.phase = 'player';
    const up = this.dealer[0];
    if (up.rank === 'A') {
      this.insuranceOffered = true;
      return;
    }
    if (cardValue(up) === 10 && this.dealerHasBlackjack()) {
      this.revealAndSettle();
      return;
    }
    if (isBlackjack(this.hand.cards)) this.revealAndSettle();
  }

  dealerHasBlackjack() {
    return isBlackjack(this.dealer.map((card) => ({ ...card, hidden: false })));
  }

  // The insurance phase ends with the first decision; then the dealer looks at the hole
  // card, and a dealer blackjack ends the round before the decision is played.
  endInsurance() {
    if (!this.insuranceOffered) return false;
    this.insuranceOffered = false;
    if (this.dealerHasBlackjack()) {
      if (this.insuranceTaken) this.tokens += this.insuranceStake * 3;
      this.revealAndSettle();
      return true;
    }
    if (isBlackjack(this.hand.cards)) {
      this.revealAndSettle();
      return true;
    }
    return false;
  }

  takeInsurance() {
    this.insuranceStake = Math.min(Math.floor(this.hand.bet / 2), this.tokens);
    this.tokens -= this.insuranceStake;
    this.insuranceTaken = true;
    this.endInsurance();
  }

  act(action) {
    if (this.endInsurance()) return;
    const hand = this.hand;
    if (action === 'hit') {
      hand.cards.push(this.draw());
      if (handTotal(hand.cards).total >= 21 || isFull(hand.cards)) this.finishHand();
    } else if (action === 'stand') {
      this.finishHand();
    } else if (action === 'double') {
      this.tokens -= hand.bet;
      hand.bet *= 2;
      hand.doubled = true;
      hand.cards.push(this.draw());
      this.finishHand();
    } else if (action === 'split') {
      this.tokens -= hand.bet;
      const second = { cards: [hand.cards.pop()], bet: hand.bet, doubled: false, done: false, result: null };
      this.hands.push(second);
      const aces = hand.cards[0].rank === 'A';
      this.phase = 'dealing';
      this.steps(300,
        () => hand.cards.push(this.draw()),
        () => second.cards.push(this.draw()),
        () => {
          this.phase = 'player';
          if (aces) {
            hand.done = true;
            second.done = true;
            this.dealerTurn();
          }
        });
    }
  }

  finishHand() {
    this.hand.done = true;
    const next = this.hands.findIndex((hand) => !hand.done);
    if (next >= 0) {
      this.active = next;
      return;
    }
    this.dealerTurn();
  }

  dealerTurn() {
    this.phase = 'dealer';
    this.dealer[1].hidden = false;
    const allBust = this.hands.every((hand) => handTotal(hand.cards).total > 21);
    const drawOne = () => {
      if (!allBust && handTotal(this.dealer).total < 17 && !isFull(this.dealer)) {
        this.dealer.push(this.draw());
        this.steps(500, drawOne);
      } else {
        this.settle();
      }
    };
    this.steps(500, drawOne);
  }

  revealAndSettle() {
    this.insuranceOffered = false;
    this.dealer[1].hidden = false;
    for (const hand of this.hands) hand.done = true;
    this.settle();
  }

  settle() {
    const dealer = handTotal(this.dealer).total;
    const dealerBlackjack = isBlackjack(this.dealer);
    const messages = [];
    for (const hand of this.hands) {
      const total = handTotal(hand.cards).total;
      const blackjack = isBlackjack(hand.cards) && this.hands.length === 1;
      let result;
      let payout = 0;
      if (total > 21) result = 'bust';
      else if (blackjack && dealerBlackjack) { result = 'push'; payout = hand.bet; }
      else if (blackjack) { result = 'blackjack'; payout = hand.bet + Math.floor(hand.bet * 3 / 2); }
      else if (dealerBlackjack) result = 'lose';
      else if (dealer > 21 || total > dealer) { result = 'win'; payout = 2 * hand.bet; }
      else if (total === dealer) { result = 'push'; payout = hand.bet; }
      else result = 'lose';
      this.tokens += payout;
      hand.result = result;
      if (result === 'win' || result === 'blackjack') this.tally.won++;
      else if (result === 'push') this.tally.push++;
      else this.tally.lost++;
      messages.push({ bust: 'BUST', push: 'PUSH', blackjack: 'BLACKJACK!', lose: 'DEALER WINS', win: `WIN +${payout - hand.bet}` }[result]);
      this.onEvent({ ev: 'round', result, bet: hand.bet, tokens: this.tokens });
    }
    this.message = messages.join('  ');
    this.round++;
    this.phase = 'betting';
    if (this.round >= this.rounds || this.tokens <= 0) {
      this.phase = 'done';
      this.steps(1200, () => this.endGame());
    } else if (this.dealt >= this.cut) {
      this.screen = 'ok';
    } else {
      this.scheduleAutoDeal();
    }
  }

  confirmShuffle() {
    this.newShoe('cut');
    this.screen = 'table';
    this.phase = 'betting';
    this.scheduleAutoDeal();
  }

  endGame() {
    this.score = this.tokens - START_TOKENS;
    this.scoreLayout = this.sideBetWon > 0 ? 'lower' : 'upper';
    this.screen = 'score';
    this.onEvent({ ev: 'game', score: this.score, tokens: Math.max(0, this.score) });
  }

  showEndPanel() {
    this.screen = 'endpanel';
    this.endVariant = this.gameNumber % 2 === 0 ? 'b' : 'a';
  }
}
